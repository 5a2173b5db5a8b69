; two cameras made after the load, then the end
push.s "next "
conv.s.v
call.i camera_create argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "next "
conv.s.v
call.i camera_create argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
