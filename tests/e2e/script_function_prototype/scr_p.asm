; function P() { self.a = 1; self.b = "two" }
push.d 1
conv.d.v
pop.v.v $a$ scope=self
push.s "two"
conv.s.v
pop.v.v $b$ scope=self
push.d 0
conv.d.v
ret.v
