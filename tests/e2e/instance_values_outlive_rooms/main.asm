; phase = 0; steps = 0 (globals live across the restart)
push.i 0
conv.i.v
pop.v.v $phase$ scope=global
push.i 0
conv.i.v
pop.v.v $steps$ scope=global
