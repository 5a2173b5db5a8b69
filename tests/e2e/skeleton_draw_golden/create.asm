.builtin alarm
push.i 2
conv.i.v
push.i 0
pop.v.v $alarm$ index
