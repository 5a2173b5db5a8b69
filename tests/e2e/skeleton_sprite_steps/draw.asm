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
push.g.v $map$
push.s "body"
conv.s.v
call.i skeleton_bone_state_get argc=2
popz.v
push.s "body at "
conv.s.v
push.s "worldX"
conv.s.v
push.g.v $map$
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
push.s ","
conv.s.v
add.v.v
push.s "worldY"
conv.s.v
push.g.v $map$
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
