; half_d(a, b) = a + b * 0.5 (double constants, .d.v operators)
push.v $a$ scope=-13 id=0
push.v $b$ scope=-13 id=1
push.d 0.5
mul.d.v
add.v.v
ret.v
