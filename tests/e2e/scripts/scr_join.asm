; three arguments joined with "-", the third read into a local first
.args 3
push.v $a$ scope=-13 id=2
pop.v.v $last$ scope=local
push.v $a$ scope=-13 id=0
push.s "-"
conv.s.v
add.v.v
push.v $a$ scope=-13 id=1
add.v.v
push.s "-"
conv.s.v
add.v.v
push.v $last$ scope=local
add.v.v
ret.v
