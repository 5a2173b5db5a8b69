push.s "active in draw "
conv.s.v
call.i camera_get_active argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; the default camera shows the whole room
push.s "view "
conv.s.v
call.i camera_get_active argc=0
call.i camera_get_view_x argc=1
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
call.i camera_get_active argc=0
call.i camera_get_view_width argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
