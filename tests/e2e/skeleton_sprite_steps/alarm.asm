.builtin bbox_left
.builtin bbox_right
push.s "bbox "
conv.s.v
push.v $bbox_left$
call.i string argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "bbox right "
conv.s.v
push.v $bbox_right$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "point inside "
conv.s.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.d 0
conv.d.v
push.d 35
conv.d.v
push.d 45
conv.d.v
call.i collision_point argc=5
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "point outside "
conv.s.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.d 0
conv.d.v
push.d 35
conv.d.v
push.d 65
conv.d.v
call.i collision_point argc=5
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "rectangle within "
conv.s.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.d 0
conv.d.v
push.d 45
conv.d.v
push.d 55
conv.d.v
push.d 35
conv.d.v
push.d 45
conv.d.v
call.i collision_rectangle argc=7
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "rectangle across "
conv.s.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.d 0
conv.d.v
push.d 45
conv.d.v
push.d 45
conv.d.v
push.d 35
conv.d.v
push.d 30
conv.d.v
call.i collision_rectangle argc=7
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
