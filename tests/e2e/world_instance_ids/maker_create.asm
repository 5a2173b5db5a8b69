.builtin id
push.s "maker "
conv.s.v
push.v $id$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; instance_create(0, 0, oMade)
push.i 1
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i instance_create argc=3
popz.v
