; show(async_load[? "type"] + " " + string(async_load[? "group_id"]))
.builtin async_load
push.s "type"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
push.s " "
conv.s.v
add.v.v
push.s "group_id"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; show(audio_group_is_loaded(1)); show(audio_group_load_progress(1))
push.d 1
conv.d.v
call.i audio_group_is_loaded argc=1
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i audio_group_load_progress argc=1
call.i show_debug_message argc=1
popz.v
; show(audio_play_sound(snd_music, 1, false)); show(audio_sound_length(snd_music)); game_end()
push.d 0
conv.d.v
push.d 1
conv.d.v
push.d 0
conv.d.v
call.i audio_play_sound argc=3
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i audio_sound_length argc=1
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
