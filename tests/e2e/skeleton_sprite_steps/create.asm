.builtin alarm
.builtin image_number
push.s "frames "
conv.s.v
push.v $image_number$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "anim "
conv.s.v
call.i skeleton_animation_get argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "duration "
conv.s.v
push.s "walk"
conv.s.v
call.i skeleton_animation_get_duration argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "frames walk "
conv.s.v
push.s "walk"
conv.s.v
call.i skeleton_animation_get_frames argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "frames run "
conv.s.v
push.s "run"
conv.s.v
call.i skeleton_animation_get_frames argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "set_ext "
conv.s.v
push.d 1
conv.d.v
push.s "idle"
conv.s.v
call.i skeleton_animation_set_ext argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "track 1 "
conv.s.v
push.d 1
conv.d.v
call.i skeleton_animation_get_ext argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "clear "
conv.s.v
push.d 1
conv.d.v
call.i skeleton_animation_clear argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "skin "
conv.s.v
call.i skeleton_skin_get argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "slot "
conv.s.v
push.s "body"
conv.s.v
call.i skeleton_attachment_get argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i ds_list_create argc=0
pop.v.v $lst$ scope=global
push.s "list "
conv.s.v
push.g.v $lst$
push.d 0
conv.d.v
call.i skeleton_animation_list argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "names "
conv.s.v
push.d 1
conv.d.v
push.g.v $lst$
call.i ds_list_find_value argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i ds_map_create argc=0
pop.v.v $map$ scope=global
push.s "bone data "
conv.s.v
push.g.v $map$
push.s "body"
conv.s.v
call.i skeleton_bone_data_get argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "length "
conv.s.v
push.s "length"
conv.s.v
push.g.v $map$
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "root parent "
conv.s.v
push.g.v $map$
push.s "root"
conv.s.v
call.i skeleton_bone_data_get argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.g.v $map$
call.i ds_map_clear argc=1
popz.v
push.g.v $map$
push.s "root"
conv.s.v
call.i skeleton_bone_data_get argc=2
popz.v
push.s "root has parent "
conv.s.v
push.s "parent"
conv.s.v
push.g.v $map$
call.i ds_map_exists argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "bounds 99 "
conv.s.v
push.d 99
conv.d.v
call.i skeleton_get_bounds argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 6
conv.i.v
push.i 0
pop.v.v $alarm$ index
