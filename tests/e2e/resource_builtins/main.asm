; Each line prints one resource built-in's answer.
push.d 0
conv.d.v
call.i sprite_get_name argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i sprite_get_width argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i sprite_get_height argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i sprite_get_number argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i sprite_get_xoffset argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i sprite_get_yoffset argc=1
call.i show_debug_message argc=1
popz.v
push.d 2
conv.d.v
call.i sprite_get_bbox_left argc=1
call.i show_debug_message argc=1
popz.v
push.d 2
conv.d.v
call.i sprite_get_bbox_top argc=1
call.i show_debug_message argc=1
popz.v
push.d 2
conv.d.v
call.i sprite_get_bbox_right argc=1
call.i show_debug_message argc=1
popz.v
push.d 2
conv.d.v
call.i sprite_get_bbox_bottom argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i sprite_get_speed argc=1
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i sprite_exists argc=1
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i sprite_get_name argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i background_get_name argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i background_exists argc=1
call.i show_debug_message argc=1
popz.v
push.s "thing"
conv.s.v
call.i asset_get_index argc=1
call.i show_debug_message argc=1
popz.v
push.s "thing"
conv.s.v
call.i asset_get_type argc=1
call.i show_debug_message argc=1
popz.v
push.s "bg_tiles"
conv.s.v
call.i asset_get_type argc=1
call.i show_debug_message argc=1
popz.v
push.s "scr_count"
conv.s.v
call.i asset_get_index argc=1
call.i show_debug_message argc=1
popz.v
push.s "scr_count"
conv.s.v
call.i asset_get_type argc=1
call.i show_debug_message argc=1
popz.v
push.s "nothing"
conv.s.v
call.i asset_get_type argc=1
call.i show_debug_message argc=1
popz.v
push.s "c_white"
conv.s.v
call.i asset_get_index argc=1
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i object_get_name argc=1
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i object_get_parent argc=1
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i object_get_solid argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i object_get_sprite argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
push.d 1
conv.d.v
call.i object_is_ancestor argc=2
call.i show_debug_message argc=1
popz.v
push.d -1
conv.d.v
push.d 0
conv.d.v
call.i object_is_ancestor argc=2
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
push.d 0
conv.d.v
call.i object_is_ancestor argc=2
call.i show_debug_message argc=1
popz.v
call.i object_add argc=0
call.i show_debug_message argc=1
popz.v
push.d 2
conv.d.v
call.i object_get_name argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i script_get_name argc=1
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i script_exists argc=1
call.i show_debug_message argc=1
popz.v
