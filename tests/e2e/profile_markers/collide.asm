; hits += 1 (the event has code, so the pair is tested every step)
push.v $hits$ scope=global
push.d 1
add.d.v
pop.v.v $hits$ scope=global
