; show(audio_group_is_loaded(1)); show(audio_play_sound(snd_music, 1, false))
push.d 1
conv.d.v
call.i audio_group_is_loaded argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.d 0
conv.d.v
call.i audio_play_sound argc=3
call.i show_debug_message argc=1
popz.v
; show(audio_group_load(1)); show(audio_group_load(1))
push.d 1
conv.d.v
call.i audio_group_load argc=1
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i audio_group_load argc=1
call.i show_debug_message argc=1
popz.v
