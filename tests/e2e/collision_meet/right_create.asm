.builtin hspeed
push.i -2
pop.v.i $hspeed$
