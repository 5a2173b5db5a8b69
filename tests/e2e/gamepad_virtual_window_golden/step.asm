; One line per step: what the gamepad built-ins saw in slot 4 (the virtual joystick) and slot 5.
push.s "count="
conv.s.v
call.i gamepad_get_device_count argc=0
call.i string argc=1
add.v.v
push.s " connected="
conv.s.v
add.v.v
push.i 4
conv.i.v
call.i gamepad_is_connected argc=1
call.i string argc=1
add.v.v
push.s " b2="
conv.s.v
add.v.v
push.i 2
conv.i.v
push.i 4
conv.i.v
call.i gamepad_button_check argc=2
call.i string argc=1
add.v.v
push.s " b0="
conv.s.v
add.v.v
push.i 0
conv.i.v
push.i 4
conv.i.v
call.i gamepad_button_check argc=2
call.i string argc=1
add.v.v
push.s " right="
conv.s.v
add.v.v
push.i 5
conv.i.v
push.i 4
conv.i.v
call.i gamepad_button_check argc=2
call.i string argc=1
add.v.v
push.s " up="
conv.s.v
add.v.v
push.i 4
conv.i.v
push.i 4
conv.i.v
call.i gamepad_button_check argc=2
call.i string argc=1
add.v.v
push.s " axis="
conv.s.v
add.v.v
push.i 0
conv.i.v
push.i 4
conv.i.v
call.i gamepad_axis_value argc=2
call.i string argc=1
add.v.v
push.s " buttons="
conv.s.v
add.v.v
push.i 4
conv.i.v
call.i gamepad_button_count argc=1
call.i string argc=1
add.v.v
push.s " pad5="
conv.s.v
add.v.v
push.i 5
conv.i.v
call.i gamepad_is_connected argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
