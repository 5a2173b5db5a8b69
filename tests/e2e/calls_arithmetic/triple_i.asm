; triple_i(a, b) = a + b * 3 (an integer constant converted to a value)
push.v $a$ scope=-13 id=0
push.v $b$ scope=-13 id=1
push.i.e 3
conv.i.v
mul.v.v
add.v.v
ret.v
