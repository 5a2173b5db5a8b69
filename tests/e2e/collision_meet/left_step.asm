push.v $steps$ scope=global
push.i 1
add.i.v
pop.v.v $steps$ scope=global
