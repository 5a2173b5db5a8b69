; returns its first argument
.args 1
push.v $a$ scope=-13 id=0
ret.v
