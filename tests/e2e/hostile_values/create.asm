.builtin x
.builtin y
.builtin hspeed
push.d -2.1e38
conv.d.v
pop.v.v $x$
push.d 2.1e38
conv.d.v
pop.v.v $y$
push.d 3
conv.d.v
pop.v.v $hspeed$
