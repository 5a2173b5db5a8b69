; Adds the tone preloaded and prints its index and whether it exists.
push.d 1
conv.d.v
push.d 0
conv.d.v
push.s "tone.wav"
conv.s.v
call.i sound_add argc=3
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i sound_exists argc=1
call.i show_debug_message argc=1
popz.v
