; depth = (x mod 4) * 0.5 - 1
.builtin x
.builtin depth
push.v $x$
push.d 4
mod.d.v
push.d 0.5
mul.d.v
push.d 1
sub.d.v
pop.v.v $depth$
