; plus(a, b) = a + b
push.v $a$ scope=-13 id=0
push.v $b$ scope=-13 id=1
add.v.v
ret.v
