; alarm[0] = 89
.builtin alarm
push.i 89
conv.i.v
push.i 0
pop.v.v $alarm$ index
