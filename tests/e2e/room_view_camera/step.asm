; show_debug_message("step x " + string(camera_get_view_x(view_camera[0])) + " y " + ...); game_end()
.builtin view_camera
push.s "step x "
conv.s.v
push.i 0
push.v $view_camera$ index
call.i camera_get_view_x argc=1
call.i string argc=1
add.v.v
push.s " y "
conv.s.v
add.v.v
push.i 0
push.v $view_camera$ index
call.i camera_get_view_y argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
