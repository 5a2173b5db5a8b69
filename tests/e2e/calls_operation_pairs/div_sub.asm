; div_sub(a, b, c) = a - b / c
push.v $a$ scope=-13 id=0
push.v $b$ scope=-13 id=1
push.v $c$ scope=-13 id=2
div.v.v
sub.v.v
ret.v
