; return argument0 - argument1
.args 2
push.v $a$ scope=-13 id=0
push.v $a$ scope=-13 id=1
sub.v.v
ret.v
