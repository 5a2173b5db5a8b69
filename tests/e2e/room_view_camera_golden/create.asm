; camera_set_view_pos(view_camera[0], 64, 48); alarm[0] = 3
.builtin view_camera
.builtin alarm
push.d 48
conv.d.v
push.d 64
conv.d.v
push.i 0
push.v $view_camera$ index
call.i camera_set_view_pos argc=3
popz.v
push.i 3
conv.i.v
push.i 0
pop.v.v $alarm$ index
