; global.f = 0
push.i 0
conv.i.v
pop.v.v $f$ scope=global
