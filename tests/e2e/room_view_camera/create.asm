; show_debug_message("camera " + string(view_camera[0] >= 0) + " x " + string(camera_get_view_x(view_camera[0]))
;     + " y " + string(camera_get_view_y(view_camera[0])) + " w " + string(camera_get_view_width(view_camera[0])))
.builtin view_camera
push.s "camera "
conv.s.v
push.i 0
push.v $view_camera$ index
push.d 0
conv.d.v
set.v.v ge
conv.b.v
call.i string argc=1
add.v.v
push.s " x "
conv.s.v
add.v.v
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
push.s " w "
conv.s.v
add.v.v
push.i 0
push.v $view_camera$ index
call.i camera_get_view_width argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; camera_set_view_pos(view_camera[0], 40, 30)
push.d 30
conv.d.v
push.d 40
conv.d.v
push.i 0
push.v $view_camera$ index
call.i camera_set_view_pos argc=3
popz.v
