; alarm[1] = 50
.builtin alarm
push.i 50
conv.i.v
push.i 1
pop.v.v $alarm$ index
