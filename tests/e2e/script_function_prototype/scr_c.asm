; function C() { self.c = 3 }
push.d 3
conv.d.v
pop.v.v $c$ scope=self
push.d 0
conv.d.v
ret.v
