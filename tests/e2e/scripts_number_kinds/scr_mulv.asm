; total *= v, returned
.args 1
push.v $total$ scope=self
push.v $v$ scope=-13 id=0
mul.v.v
pop.v.v $total$ scope=self
push.v $total$ scope=self
ret.v
