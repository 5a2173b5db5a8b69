.builtin x
.builtin id
push.v $x$
push.i.e 1
conv.i.v
add.v.v
pop.v.v $x$
push.v $x$
call.i string argc=1
call.i show_debug_message argc=1
popz.v
push.v $id$
push.i.e 1
conv.i.v
add.v.v
pop.v.v $id$
push.s "not reached"
conv.s.v
call.i show_debug_message argc=1
popz.v
