; alarm[0] = 3; the tile built-ins, the fringe level and collision_shape, each printed
.builtin alarm
push.i 3
conv.i.v
push.i 0
pop.v.v $alarm$ index
push.d 50
conv.d.v
push.d 0
conv.d.v
push.d 24
conv.d.v
push.d 16
conv.d.v
push.d 16
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
call.i tile_add argc=8
pop.v.v $t3$ scope=global
push.s "count: "
conv.s.v
call.i tile_get_count argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "new tile blend: "
conv.s.v
push.v $t3$ scope=global
call.i tile_get_blend argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "ids: "
conv.s.v
call.i tile_get_ids argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "ids with an argument: "
conv.s.v
push.d 1
conv.d.v
call.i tile_get_ids argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "ids at depth 7: "
conv.s.v
push.d 7
conv.d.v
call.i tile_get_ids_at_depth argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "ids at depth 50: "
conv.s.v
push.d 50
conv.d.v
call.i tile_get_ids_at_depth argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 2000000
conv.d.v
push.v $t3$ scope=global
call.i tile_set_depth argc=2
popz.v
push.s "depth set: "
conv.s.v
push.v $t3$ scope=global
call.i tile_get_depth argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "third tile after set depth: "
conv.s.v
push.d 2
conv.d.v
call.i tile_get_id argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 50
conv.d.v
push.d 2000000
conv.d.v
call.i tile_layer_depth argc=2
popz.v
push.s "layer depth: "
conv.s.v
push.v $t3$ scope=global
call.i tile_get_depth argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 1000000
conv.d.v
call.i tile_layer_hide argc=1
popz.v
push.s "hidden: "
conv.s.v
push.d 10000002
conv.d.v
call.i tile_get_visible argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 1000000
conv.d.v
call.i tile_layer_show argc=1
popz.v
push.s "shown: "
conv.s.v
push.d 10000002
conv.d.v
call.i tile_get_visible argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
push.d 4
conv.d.v
push.d 1000000
conv.d.v
call.i tile_layer_shift argc=3
popz.v
push.s "shifted x: "
conv.s.v
push.d 10000001
conv.d.v
call.i tile_get_x argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "found at 10,40: "
conv.s.v
push.d 40
conv.d.v
push.d 10
conv.d.v
push.d 1000000
conv.d.v
call.i tile_layer_find argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "found at 2,40: "
conv.s.v
push.d 40
conv.d.v
push.d 2
conv.d.v
push.d 1000000
conv.d.v
call.i tile_layer_find argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 60
conv.d.v
push.d 0
conv.d.v
push.d 48
conv.d.v
push.d 16
conv.d.v
push.d 16
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
call.i tile_add argc=8
pop.v.v $t4$ scope=global
push.d 2
conv.d.v
push.d 50
conv.d.v
push.d 60
conv.d.v
call.i tile_layer_delete_at argc=3
popz.v
push.s "deleted at a point: "
conv.s.v
push.v $t4$ scope=global
call.i tile_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 70
conv.d.v
push.d 0
conv.d.v
push.d 48
conv.d.v
push.d 16
conv.d.v
push.d 16
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
call.i tile_add argc=8
pop.v.v $t5$ scope=global
push.d 70
conv.d.v
call.i tile_layer_delete argc=1
popz.v
push.s "layer deleted: "
conv.s.v
push.v $t5$ scope=global
call.i tile_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "count after: "
conv.s.v
call.i tile_get_count argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "unknown tile x: "
conv.s.v
push.d 999
conv.d.v
call.i tile_get_x argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 3
conv.d.v
call.i draw_set_swf_aa_level argc=1
popz.v
push.s "aa level 3: "
conv.s.v
call.i draw_get_swf_aa_level argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d -1
conv.d.v
call.i draw_set_swf_aa_level argc=1
popz.v
push.s "aa level -1: "
conv.s.v
call.i draw_get_swf_aa_level argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i draw_set_swf_aa_level argc=1
popz.v
push.s "shape holds 8,8: "
conv.s.v
push.d 8
conv.d.v
push.d 8
conv.d.v
push.d 1
conv.d.v
push.d 1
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
call.i collision_shape argc=9
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "shape holds 16,16: "
conv.s.v
push.d 16
conv.d.v
push.d 16
conv.d.v
push.d 1
conv.d.v
push.d 1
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
call.i collision_shape argc=9
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "no such shape: "
conv.s.v
push.d 8
conv.d.v
push.d 8
conv.d.v
push.d 1
conv.d.v
push.d 1
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 9
conv.d.v
push.d 0
conv.d.v
call.i collision_shape argc=9
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
