.builtin id
push.s "child create "
conv.s.v
push.v $id$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
.builtin alarm
push.i 2
conv.i.v
push.i 0
pop.v.v $alarm$ index
