; One line per step: what the queries saw for the A key (65) and the left button.
push.s "held="
conv.s.v
push.i 65
conv.i.v
call.i keyboard_check argc=1
call.i string argc=1
add.v.v
push.s " none="
conv.s.v
add.v.v
push.i 0
conv.i.v
call.i keyboard_check argc=1
call.i string argc=1
add.v.v
push.s " any="
conv.s.v
add.v.v
push.i 1
conv.i.v
call.i keyboard_check argc=1
call.i string argc=1
add.v.v
push.s " pressed="
conv.s.v
add.v.v
push.i 65
conv.i.v
call.i keyboard_check_pressed argc=1
call.i string argc=1
add.v.v
push.s " released="
conv.s.v
add.v.v
push.i 65
conv.i.v
call.i keyboard_check_released argc=1
call.i string argc=1
add.v.v
push.s " left="
conv.s.v
add.v.v
push.i 1
conv.i.v
call.i mouse_check_button argc=1
call.i string argc=1
add.v.v
push.s " click="
conv.s.v
add.v.v
push.i 1
conv.i.v
call.i mouse_check_button_pressed argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
