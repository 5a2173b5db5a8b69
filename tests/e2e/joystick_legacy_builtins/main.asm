; Each legacy joystick built-in on joystick 1 (the virtual one) and on joystick 2 (none attached).
; joystick_exists(1)
push.s "joystick_exists(1) "
conv.s.v
push.d 1
conv.d.v
call.i joystick_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_exists(3)
push.s "joystick_exists(3) "
conv.s.v
push.d 3
conv.d.v
call.i joystick_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_exists(2)
push.s "joystick_exists(2) "
conv.s.v
push.d 2
conv.d.v
call.i joystick_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_name(1)
push.s "joystick_name(1) "
conv.s.v
push.d 1
conv.d.v
call.i joystick_name argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_name(2)
push.s "joystick_name(2) "
conv.s.v
push.s "["
conv.s.v
push.d 2
conv.d.v
call.i joystick_name argc=1
push.s "]"
conv.s.v
add.v.v
add.v.v
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_axes(1)
push.s "joystick_axes(1) "
conv.s.v
push.d 1
conv.d.v
call.i joystick_axes argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_axes(2)
push.s "joystick_axes(2) "
conv.s.v
push.d 2
conv.d.v
call.i joystick_axes argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_buttons(1)
push.s "joystick_buttons(1) "
conv.s.v
push.d 1
conv.d.v
call.i joystick_buttons argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_has_pov(1)
push.s "joystick_has_pov(1) "
conv.s.v
push.d 1
conv.d.v
call.i joystick_has_pov argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_has_pov(2)
push.s "joystick_has_pov(2) "
conv.s.v
push.d 2
conv.d.v
call.i joystick_has_pov argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_check_button(1,3)
push.s "joystick_check_button(1,3) "
conv.s.v
push.d 3
conv.d.v
push.d 1
conv.d.v
call.i joystick_check_button argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_check_button(1,1)
push.s "joystick_check_button(1,1) "
conv.s.v
push.d 1
conv.d.v
push.d 1
conv.d.v
call.i joystick_check_button argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_check_button(1,33)
push.s "joystick_check_button(1,33) "
conv.s.v
push.d 33
conv.d.v
push.d 1
conv.d.v
call.i joystick_check_button argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_check_button(1,0)
push.s "joystick_check_button(1,0) "
conv.s.v
push.d 0
conv.d.v
push.d 1
conv.d.v
call.i joystick_check_button argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_check_button(2,3)
push.s "joystick_check_button(2,3) "
conv.s.v
push.d 3
conv.d.v
push.d 2
conv.d.v
call.i joystick_check_button argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_xpos(1)
push.s "joystick_xpos(1) "
conv.s.v
push.d 1
conv.d.v
call.i joystick_xpos argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_ypos(1)
push.s "joystick_ypos(1) "
conv.s.v
push.d 1
conv.d.v
call.i joystick_ypos argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_zpos(1)
push.s "joystick_zpos(1) "
conv.s.v
push.d 1
conv.d.v
call.i joystick_zpos argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_rpos(1)
push.s "joystick_rpos(1) "
conv.s.v
push.d 1
conv.d.v
call.i joystick_rpos argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_upos(1)
push.s "joystick_upos(1) "
conv.s.v
push.d 1
conv.d.v
call.i joystick_upos argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_vpos(1)
push.s "joystick_vpos(1) "
conv.s.v
push.d 1
conv.d.v
call.i joystick_vpos argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_xpos(2)
push.s "joystick_xpos(2) "
conv.s.v
push.d 2
conv.d.v
call.i joystick_xpos argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_pov(1)
push.s "joystick_pov(1) "
conv.s.v
push.d 1
conv.d.v
call.i joystick_pov argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_pov(2)
push.s "joystick_pov(2) "
conv.s.v
push.d 2
conv.d.v
call.i joystick_pov argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_direction(1)
push.s "joystick_direction(1) "
conv.s.v
push.d 1
conv.d.v
call.i joystick_direction argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; joystick_direction(2)
push.s "joystick_direction(2) "
conv.s.v
push.d 2
conv.d.v
call.i joystick_direction argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
