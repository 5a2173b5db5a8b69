push.d 0
conv.d.v
pop.v.v $n$ scope=global
push.d 0
conv.d.v
pop.v.v $hits$ scope=global
