; alarm[0] = 90
.builtin alarm
push.i 90
conv.i.v
push.i 0
pop.v.v $alarm$ index
