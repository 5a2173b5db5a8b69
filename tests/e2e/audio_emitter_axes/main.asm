; Places an emitter at (1, 2, 3) moving at (4, 5, 6) and prints each axis it reports.
call.i audio_emitter_create argc=0
pop.v.v $e$ scope=global
push.d 3
conv.d.v
push.d 2
conv.d.v
push.d 1
conv.d.v
push.v $e$ scope=global
call.i audio_emitter_position argc=4
popz.v
push.d 6
conv.d.v
push.d 5
conv.d.v
push.d 4
conv.d.v
push.v $e$ scope=global
call.i audio_emitter_velocity argc=4
popz.v
push.v $e$ scope=global
call.i audio_emitter_get_x argc=1
call.i show_debug_message argc=1
popz.v
push.v $e$ scope=global
call.i audio_emitter_get_y argc=1
call.i show_debug_message argc=1
popz.v
push.v $e$ scope=global
call.i audio_emitter_get_z argc=1
call.i show_debug_message argc=1
popz.v
push.v $e$ scope=global
call.i audio_emitter_get_vx argc=1
call.i show_debug_message argc=1
popz.v
push.v $e$ scope=global
call.i audio_emitter_get_vy argc=1
call.i show_debug_message argc=1
popz.v
push.v $e$ scope=global
call.i audio_emitter_get_vz argc=1
call.i show_debug_message argc=1
popz.v
