; mul_add(a, b, c) = a * b + c
push.v $a$ scope=-13 id=0
push.v $b$ scope=-13 id=1
mul.v.v
push.v $c$ scope=-13 id=2
add.v.v
ret.v
