push.s "game started"
conv.s.v
call.i show_debug_message argc=1
popz.v
; The database is read at its first need: a mapping built-in.
call.i gamepad_get_hardware_mappings argc=0
popz.v
