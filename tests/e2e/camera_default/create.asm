push.s "default "
conv.s.v
call.i camera_get_default argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "active in create "
conv.s.v
call.i camera_get_active argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
