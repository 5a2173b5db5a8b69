; Layers and their elements made, moved and read back by script; each line prints one answer.
push.s "tiles layer: "
conv.s.v
push.s "Tiles_1"
conv.s.v
call.i layer_get_id argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "all layers: "
conv.s.v
call.i layer_get_all argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "made"
conv.s.v
push.d 50
conv.d.v
call.i layer_create argc=2
pop.v.v $L$ scope=global
push.s "made layer: "
conv.s.v
push.s "made"
conv.s.v
call.i layer_get_id argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "made depth: "
conv.s.v
push.g.v $L$
call.i layer_get_depth argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
push.d 20
conv.d.v
push.d 10
conv.d.v
push.g.v $L$
call.i layer_sprite_create argc=4
pop.v.v $S$ scope=global
push.s "made elements: "
conv.s.v
push.g.v $L$
call.i layer_get_all_elements argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "sprite x: "
conv.s.v
push.g.v $S$
call.i layer_sprite_get_x argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "Background"
conv.s.v
call.i layer_get_id argc=1
push.g.v $S$
call.i layer_element_move argc=2
popz.v
push.s "sprite now on: "
conv.s.v
push.g.v $S$
call.i layer_get_element_layer argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "background count: "
conv.s.v
push.s "Background"
conv.s.v
call.i layer_get_all_elements argc=1
call.i array_length_1d argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "made count: "
conv.s.v
push.s "made"
conv.s.v
call.i layer_get_all_elements argc=1
call.i array_length_1d argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "Tiles_1"
conv.s.v
call.i layer_tilemap_get_id argc=1
pop.v.v $T$ scope=global
push.s "cell 2,1: "
conv.s.v
push.d 1
conv.d.v
push.d 2
conv.d.v
push.g.v $T$
call.i tilemap_get argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "set: "
conv.s.v
push.d 1
conv.d.v
push.d 2
conv.d.v
push.d 9
conv.d.v
push.g.v $T$
call.i tilemap_set argc=4
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "cell 2,1 now: "
conv.s.v
push.d 1
conv.d.v
push.d 2
conv.d.v
push.g.v $T$
call.i tilemap_get argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "cell 3,1: "
conv.s.v
push.d 1
conv.d.v
push.d 3
conv.d.v
push.g.v $T$
call.i tilemap_get argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 3
conv.d.v
push.d 4
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.g.v $L$
call.i layer_tilemap_create argc=6
pop.v.v $M$ scope=global
push.s "new map width: "
conv.s.v
push.g.v $M$
call.i tilemap_get_width argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "new map cell: "
conv.s.v
push.d 2
conv.d.v
push.d 3
conv.d.v
push.g.v $M$
call.i tilemap_get argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 5
conv.d.v
push.s "made"
conv.s.v
call.i layer_x argc=2
popz.v
push.s "made x: "
conv.s.v
push.g.v $L$
call.i layer_get_x argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 150
conv.d.v
push.g.v $L$
call.i layer_depth argc=2
popz.v
push.s "all layers now: "
conv.s.v
call.i layer_get_all argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "instance on Instances: "
conv.s.v
push.d 100001
conv.d.v
push.s "Instances"
conv.s.v
call.i layer_has_instance argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "background kind: "
conv.s.v
push.s "Background"
conv.s.v
call.i layer_background_get_id argc=1
call.i layer_get_element_type argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "loaded blend: "
conv.s.v
push.s "Background"
conv.s.v
call.i layer_background_get_id argc=1
call.i layer_background_get_blend argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "outside: "
conv.s.v
push.d 9
conv.d.v
push.d 9
conv.d.v
push.g.v $T$
call.i tilemap_get argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.g.v $L$
call.i layer_destroy argc=1
popz.v
push.s "made exists: "
conv.s.v
push.s "made"
conv.s.v
call.i layer_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; depth = 75 moves the instance to a layer of that depth, which reads as no layer; layer = the
; Instances layer puts it back there
.builtin depth
.builtin layer
push.d 75
conv.d.v
pop.v.v $depth$
push.s "instance on Instances after depth: "
conv.s.v
push.d 100001
conv.d.v
push.s "Instances"
conv.s.v
call.i layer_has_instance argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "layer variable: "
conv.s.v
push.v $layer$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "Instances"
conv.s.v
call.i layer_get_id argc=1
pop.v.v $layer$
push.s "instance back on Instances: "
conv.s.v
push.d 100001
conv.d.v
push.s "Instances"
conv.s.v
call.i layer_has_instance argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "depth now: "
conv.s.v
push.v $depth$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
