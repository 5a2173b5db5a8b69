push.i 48
conv.i.v
push.i 64
conv.i.v
call.i surface_create argc=2
pop.v.v $surf$ scope=global
