; function C() { self.total = 1; self.last = 0 }
push.d 1
conv.d.v
pop.v.v $total$ scope=self
push.d 0
conv.d.v
pop.v.v $last$ scope=self
push.d 0
conv.d.v
ret.v
