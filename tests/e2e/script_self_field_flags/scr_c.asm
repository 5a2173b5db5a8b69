; function C() { self.a = 1; self.b = 2; self.c = 0 }
push.d 1
conv.d.v
pop.v.v $a$ scope=self
push.d 2
conv.d.v
pop.v.v $b$ scope=self
push.d 0
conv.d.v
pop.v.v $c$ scope=self
push.d 0
conv.d.v
ret.v
