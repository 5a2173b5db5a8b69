.builtin alarm
push.i 5
conv.i.v
push.i 0
pop.v.v $alarm$ index
