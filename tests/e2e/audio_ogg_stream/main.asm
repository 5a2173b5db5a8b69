; Streams stream.ogg: its id, its length (0 until its header is read), the voice, the whole seconds of
; its position, its length once read, and the results of destroying it twice and of a bad id.
push.s "stream.ogg"
conv.s.v
call.i audio_create_stream argc=1
call.i show_debug_message argc=1
popz.v
push.d 300000
conv.d.v
call.i audio_sound_length argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.d 300000
conv.d.v
call.i audio_play_sound argc=3
call.i show_debug_message argc=1
popz.v
push.d 400001
conv.d.v
call.i audio_sound_get_track_position argc=1
call.i floor argc=1
call.i show_debug_message argc=1
popz.v
push.d 300000
conv.d.v
call.i audio_sound_length argc=1
call.i show_debug_message argc=1
popz.v
push.d 400001
conv.d.v
call.i audio_is_playing argc=1
call.i show_debug_message argc=1
popz.v
push.d 300000
conv.d.v
call.i audio_destroy_stream argc=1
call.i show_debug_message argc=1
popz.v
push.d 300000
conv.d.v
call.i audio_destroy_stream argc=1
call.i show_debug_message argc=1
popz.v
push.d 7
conv.d.v
call.i audio_destroy_stream argc=1
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
