.builtin id
push.s "create "
conv.s.v
push.v $id$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
.builtin alarm
push.i 3
conv.i.v
push.i 1
pop.v.v $alarm$ index
