.builtin alarm
push.i 3
conv.i.v
push.i 0
pop.v.v $alarm$ index
