; Plays the click once and says so.
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
call.i audio_play_sound argc=3
popz.v
push.s "played"
conv.s.v
call.i show_debug_message argc=1
popz.v
