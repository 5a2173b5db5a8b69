; alarm[1] = 50; global.hp = 7; score = 3
.builtin alarm
.builtin score
push.i 50
conv.i.v
push.i 1
pop.v.v $alarm$ index
push.i 7
conv.i.v
pop.v.v $hp$ scope=global
push.i 3
conv.i.v
pop.v.v $score$
