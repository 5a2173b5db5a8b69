; leaf_lt(a): a < 2 ? a : a - 1 (double constants)
push.v $a$ scope=-13 id=0
push.d 2
set.d.v lt
bf r
push.v $a$ scope=-13 id=0
ret.v
r: push.v $a$ scope=-13 id=0
push.d 1
sub.d.v
ret.v
