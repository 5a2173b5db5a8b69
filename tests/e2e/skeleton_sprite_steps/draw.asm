.builtin image_index
call.i draw_self argc=0
popz.v
push.s "drawn "
conv.s.v
push.v $image_index$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "minmax "
conv.s.v
call.i skeleton_get_minmax argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "polygons "
conv.s.v
call.i skeleton_get_num_bounds argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "bounds 0 "
conv.s.v
push.d 0
conv.d.v
call.i skeleton_get_bounds argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "track frame "
conv.s.v
push.d 0
conv.d.v
call.i skeleton_animation_get_frame argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
