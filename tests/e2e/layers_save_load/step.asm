; global.step += 1
push.g.v $step$
push.i 1
conv.i.v
add.v.v
pop.v.v $step$ scope=global
push.g.v $step$
push.i 1
conv.i.v
set.v.v eq
bf second
; step 1: change the layers, save, change them again, load
push.d 1
conv.d.v
push.d 2
conv.d.v
push.d 9
conv.d.v
push.s "Tiles_1"
conv.s.v
call.i layer_tilemap_get_id argc=1
call.i tilemap_set argc=4
popz.v
push.s "extra"
conv.s.v
push.d 33
conv.d.v
call.i layer_create argc=2
popz.v
push.d -1
conv.d.v
push.d 5
conv.d.v
push.d 4
conv.d.v
push.s "extra"
conv.s.v
call.i layer_sprite_create argc=4
popz.v
push.s "layers.sav"
conv.s.v
call.i game_save argc=1
popz.v
push.d 1
conv.d.v
push.d 2
conv.d.v
push.d 4
conv.d.v
push.s "Tiles_1"
conv.s.v
call.i layer_tilemap_get_id argc=1
call.i tilemap_set argc=4
popz.v
push.s "extra"
conv.s.v
call.i layer_destroy argc=1
popz.v
push.s "layers.sav"
conv.s.v
call.i game_load argc=1
popz.v
push.s "before load cell: "
conv.s.v
push.d 1
conv.d.v
push.d 2
conv.d.v
push.s "Tiles_1"
conv.s.v
call.i layer_tilemap_get_id argc=1
call.i tilemap_get argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "before load extra: "
conv.s.v
push.s "extra"
conv.s.v
call.i layer_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
b done
second:
; step 2: what the load restored
push.s "after load cell: "
conv.s.v
push.d 1
conv.d.v
push.d 2
conv.d.v
push.s "Tiles_1"
conv.s.v
call.i layer_tilemap_get_id argc=1
call.i tilemap_get argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "after load extra depth: "
conv.s.v
push.s "extra"
conv.s.v
call.i layer_get_depth argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "after load extra elements: "
conv.s.v
push.s "extra"
conv.s.v
call.i layer_get_all_elements argc=1
call.i array_length_1d argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "after load instance on Instances: "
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
call.i game_end argc=0
popz.v
done:
