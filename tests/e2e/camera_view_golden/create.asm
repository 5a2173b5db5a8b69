; global.cam = camera_create_view(0, 0, 64, 48); view_camera[0] = cam
.builtin view_camera
.builtin alarm
push.i 48
conv.i.v
push.i 64
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i camera_create_view argc=4
pop.v.v $cam$ scope=global
push.v $cam$ scope=global
push.i 0
pop.v.v $view_camera$ index
; camera_set_view_mat(cam, [1,0,0,0, 0,1,0,0, 0,0,1,0, -48,-32,16000,1]): the view's centre (32, 24)
; moved by (16, 8)
push.d 1
conv.d.v
push.d 16000
conv.d.v
push.d -32
conv.d.v
push.d -48
conv.d.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 1
conv.d.v
call.i @@NewTKLArray@@ argc=16
push.v $cam$ scope=global
call.i camera_set_view_mat argc=2
popz.v
push.s "view x "
conv.s.v
push.v $cam$ scope=global
call.i camera_get_view_x argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; alarm[0] = 3
push.i 3
conv.i.v
push.i 0
pop.v.v $alarm$ index
