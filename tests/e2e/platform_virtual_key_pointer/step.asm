push.s ""
conv.s.v
push.s "x="
conv.s.v
add.v.v
push.d 0
conv.d.v
call.i device_mouse_x argc=1
call.i string argc=1
add.v.v
push.s " y="
conv.s.v
add.v.v
push.d 0
conv.d.v
call.i device_mouse_y argc=1
call.i string argc=1
add.v.v
push.s " raw="
conv.s.v
add.v.v
push.d 0
conv.d.v
call.i device_mouse_raw_x argc=1
call.i string argc=1
add.v.v
push.s " button="
conv.s.v
add.v.v
push.d 1
conv.d.v
push.d 0
conv.d.v
call.i device_mouse_check_button argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
