; quarter_v(a, b) = a + b / 4 (a double constant converted to a value)
push.v $a$ scope=-13 id=0
push.v $b$ scope=-13 id=1
push.d 4
conv.d.v
div.v.v
add.v.v
ret.v
