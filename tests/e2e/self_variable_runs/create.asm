; vx = 3; vy = 1.5; n = 0; global.g = 0
push.i.e 3
conv.i.v
pop.v.v $vx$
push.d 1.5
conv.d.v
pop.v.v $vy$
push.i.e 0
conv.i.v
pop.v.v $n$
push.i.e 0
conv.i.v
pop.v.v $g$ scope=global
