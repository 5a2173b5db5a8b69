; x = -2.1e38; global.step = 0
.builtin x
.builtin y
push.d -2.1e38
conv.d.v
pop.v.v $x$
push.i 0
conv.i.v
pop.v.v $step$ scope=global
