; Plays, pauses, resumes and stops a sound of the newer audio system and prints what the queries say.
call.i audio_system argc=0
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i audio_exists argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i audio_get_name argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i audio_sound_length argc=1
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
push.d 1
conv.d.v
push.d 0
conv.d.v
call.i audio_play_sound argc=3
call.i show_debug_message argc=1
popz.v
push.d 400001
conv.d.v
call.i audio_is_playing argc=1
call.i show_debug_message argc=1
popz.v
push.d 400001
conv.d.v
call.i audio_pause_sound argc=1
popz.v
push.d 400001
conv.d.v
call.i audio_is_paused argc=1
call.i show_debug_message argc=1
popz.v
push.d 400001
conv.d.v
call.i audio_is_playing argc=1
call.i show_debug_message argc=1
popz.v
push.d 400001
conv.d.v
call.i audio_resume_sound argc=1
popz.v
push.d 400001
conv.d.v
call.i audio_is_paused argc=1
call.i show_debug_message argc=1
popz.v
push.d 400001
conv.d.v
call.i audio_stop_sound argc=1
popz.v
push.d 400001
conv.d.v
call.i audio_is_playing argc=1
call.i show_debug_message argc=1
popz.v
push.d 400001
conv.d.v
call.i audio_exists argc=1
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
call.i audio_stop_all argc=0
popz.v
push.d 0
conv.d.v
call.i audio_is_playing argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.d 9
conv.d.v
call.i audio_play_sound argc=3
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
