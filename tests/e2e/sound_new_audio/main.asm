; The sound built-ins in new-audio mode: no asset sounds, and the legacy operations do nothing.
push.d 0
conv.d.v
call.i sound_exists argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i sound_get_name argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i sound_get_kind argc=1
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
push.d 0
conv.d.v
push.s "beep.wav"
conv.s.v
call.i sound_add argc=3
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i sound_delete argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i sound_exists argc=1
call.i show_debug_message argc=1
popz.v
