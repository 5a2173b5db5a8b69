; Prints the sprite's size and box, the instance's box and two point tests against it.
.builtin bbox_right
.builtin bbox_bottom
push.s "width "
conv.s.v
push.d 0
conv.d.v
call.i sprite_get_width argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "height "
conv.s.v
push.d 0
conv.d.v
call.i sprite_get_height argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "bbox_left "
conv.s.v
push.d 0
conv.d.v
call.i sprite_get_bbox_left argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "bbox_top "
conv.s.v
push.d 0
conv.d.v
call.i sprite_get_bbox_top argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "bbox_right "
conv.s.v
push.d 0
conv.d.v
call.i sprite_get_bbox_right argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "bbox_bottom "
conv.s.v
push.d 0
conv.d.v
call.i sprite_get_bbox_bottom argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "instance bbox_right "
conv.s.v
push.v $bbox_right$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "instance bbox_bottom "
conv.s.v
push.v $bbox_bottom$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "inside "
conv.s.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 16
conv.d.v
push.d 16
conv.d.v
call.i collision_point argc=5
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "past the right edge "
conv.s.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 16
conv.d.v
push.d 40
conv.d.v
call.i collision_point argc=5
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
