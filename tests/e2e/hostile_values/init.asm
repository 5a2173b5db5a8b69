; "[" + string_hash_to_newline("") + "]" and its length
push.s "["
conv.s.v
push.s ""
conv.s.v
call.i string_hash_to_newline argc=1
add.v.v
push.s "]"
conv.s.v
add.v.v
call.i show_debug_message argc=1
popz.v
push.s ""
conv.s.v
call.i string_hash_to_newline argc=1
call.i string_length argc=1
call.i show_debug_message argc=1
popz.v
; string_delete and string_insert at position -2147483648 (one less would not fit an int)
push.d 2
conv.d.v
push.d -2147483648
conv.d.v
push.s "hello"
conv.s.v
call.i string_delete argc=3
call.i show_debug_message argc=1
popz.v
push.d -2147483648
conv.d.v
push.s "hello"
conv.s.v
push.s "x"
conv.s.v
call.i string_insert argc=3
call.i show_debug_message argc=1
popz.v
; a mapping whose numbers do not fit an int
push.s "03000000de2800000112000000000000,Hostile Pad,a:b99999999999,b:b-99999999999,dpup:h99999999999.99999999999,leftx:a2147483648,platform:Linux"
conv.s.v
call.i gamepad_add_hardware_mapping_from_string argc=1
popz.v
; the newest mapping leads the list: its first 135 characters
push.d 135
conv.d.v
push.d 1
conv.d.v
call.i gamepad_get_hardware_mappings argc=0
call.i string_copy argc=3
call.i show_debug_message argc=1
popz.v
; room_instance_add(0, 10, 10, oFar)
push.i 0
conv.i.v
push.i 10
conv.i.v
push.i 10
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
