; function bump(v) { a = a + v; b = b * 3; c = v }
push.v $a$ scope=self
push.v $v$ scope=-13 id=0
add.v.v
pop.v.v $a$ scope=self
push.v $b$ scope=self
push.d 3
mul.d.v
pop.v.v $b$ scope=self
push.v $v$ scope=-13 id=0
pop.v.v $c$ scope=self
