; the argument itself
push.v $s$ scope=-13 id=0
ret.v
