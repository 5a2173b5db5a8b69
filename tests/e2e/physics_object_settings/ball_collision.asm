; global.ballhit = 1
push.i 1
pop.v.i $ballhit$ scope=global
