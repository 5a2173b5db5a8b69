; Each line prints one answer of the sound and room built-ins on the legacy sound table.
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
push.d 0
conv.d.v
call.i sound_get_preload argc=1
call.i show_debug_message argc=1
popz.v
push.s "beep.wav"
conv.s.v
call.i asset_get_index argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.s "missing.wav"
conv.s.v
call.i sound_add argc=3
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i sound_exists argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.s "beep.wav"
conv.s.v
push.d 0
conv.d.v
call.i sound_replace argc=4
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i sound_get_kind argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i sound_get_preload argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.s "beep.wav"
conv.s.v
push.d 7
conv.d.v
call.i sound_replace argc=4
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i sound_discard argc=1
popz.v
push.d 0
conv.d.v
call.i sound_restore argc=1
popz.v
push.d 0
conv.d.v
call.i sound_delete argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i sound_delete argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i sound_get_name argc=1
call.i show_debug_message argc=1
popz.v
push.s "score = 1"
conv.s.v
push.d 1
conv.d.v
call.i room_set_code argc=2
popz.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 9
conv.d.v
call.i room_instance_add argc=4
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
push.d 20.2
conv.d.v
push.d 10.9
conv.d.v
push.d 1
conv.d.v
call.i room_instance_add argc=4
popz.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
call.i room_instance_add argc=4
popz.v
