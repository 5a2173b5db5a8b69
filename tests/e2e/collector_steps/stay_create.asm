; label = "stay " + string(id)
.builtin id
push.s "stay "
conv.s.v
push.v $id$
call.i string argc=1
add.v.v
pop.v.v $label$
