; global.hit = 1
push.i 1
pop.v.i $hit$ scope=global
