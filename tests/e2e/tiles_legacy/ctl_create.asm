push.d 100
conv.d.v
push.d 20
conv.d.v
push.d 10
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
pop.v.v $t1$ scope=global
push.d 100
conv.d.v
push.d 0
conv.d.v
push.d 40
conv.d.v
push.d 16
conv.d.v
push.d 16
conv.d.v
push.d 0
conv.d.v
push.d 16
conv.d.v
push.d 0
conv.d.v
call.i tile_add argc=8
pop.v.v $t2$ scope=global
push.s "exists: "
conv.s.v
push.v $t1$ scope=global
call.i tile_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "next id: "
conv.s.v
push.d 1
conv.d.v
call.i tile_get_id argc=1
push.v $t2$ scope=global
sub.v.v
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "x: "
conv.s.v
push.v $t1$ scope=global
call.i tile_get_x argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "y: "
conv.s.v
push.v $t1$ scope=global
call.i tile_get_y argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "width: "
conv.s.v
push.v $t1$ scope=global
call.i tile_get_width argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "depth: "
conv.s.v
push.v $t1$ scope=global
call.i tile_get_depth argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "xscale: "
conv.s.v
push.v $t1$ scope=global
call.i tile_get_xscale argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "yscale: "
conv.s.v
push.v $t1$ scope=global
call.i tile_get_yscale argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "blend: "
conv.s.v
push.v $t1$ scope=global
call.i tile_get_blend argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "alpha: "
conv.s.v
push.v $t1$ scope=global
call.i tile_get_alpha argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "visible: "
conv.s.v
push.v $t1$ scope=global
call.i tile_get_visible argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "background: "
conv.s.v
push.v $t1$ scope=global
call.i tile_get_background argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "missing background: "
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
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 5
conv.d.v
call.i tile_add argc=8
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "found at 45,5 minus t2: "
conv.s.v
push.d 5
conv.d.v
push.d 45
conv.d.v
push.d 100
conv.d.v
call.i tile_layer_find argc=3
push.v $t2$ scope=global
sub.v.v
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d -5
conv.d.v
push.d 10
conv.d.v
push.d 100
conv.d.v
call.i tile_layer_shift argc=3
popz.v
push.s "x after shift: "
conv.s.v
push.v $t1$ scope=global
call.i tile_get_x argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "y after shift: "
conv.s.v
push.v $t1$ scope=global
call.i tile_get_y argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 4
conv.d.v
push.d 3
conv.d.v
push.d 2
conv.d.v
push.d 1
conv.d.v
push.v $t1$ scope=global
call.i tile_set_region argc=5
popz.v
push.s "left: "
conv.s.v
push.v $t1$ scope=global
call.i tile_get_left argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "height: "
conv.s.v
push.v $t1$ scope=global
call.i tile_get_height argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "count: "
conv.s.v
call.i tile_get_count argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.v $t1$ scope=global
call.i tile_delete argc=1
popz.v
push.s "count after delete: "
conv.s.v
call.i tile_get_count argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "deleted exists: "
conv.s.v
push.v $t1$ scope=global
call.i tile_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "deleted x: "
conv.s.v
push.v $t1$ scope=global
call.i tile_get_x argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "ids at depth 5: "
conv.s.v
push.d 5
conv.d.v
call.i tile_get_ids_at_depth argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
