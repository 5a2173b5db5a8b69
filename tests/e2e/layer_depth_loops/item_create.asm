; depth = -10 * (x mod 5)
.builtin x
.builtin depth
push.v $x$
push.d 5
mod.d.v
push.d -10
mul.d.v
pop.v.v $depth$
