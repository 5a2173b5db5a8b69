; sub_in_div(a, b, c) = a / (b - c)
push.v $a$ scope=-13 id=0
push.v $b$ scope=-13 id=1
push.v $c$ scope=-13 id=2
sub.v.v
div.v.v
ret.v
