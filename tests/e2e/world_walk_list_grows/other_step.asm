.builtin id
push.s "other step "
conv.s.v
push.v $id$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
