; "exists=" + string(joystick_exists(1)) + " x=" + string(joystick_xpos(1)) + ...
push.s "exists="
conv.s.v
push.i 1
conv.i.v
call.i joystick_exists argc=1
call.i string argc=1
add.v.v
push.s " x="
conv.s.v
add.v.v
push.i 1
conv.i.v
call.i joystick_xpos argc=1
call.i string argc=1
add.v.v
push.s " centred="
conv.s.v
add.v.v
push.i 1
conv.i.v
call.i joystick_xpos argc=1
push.i 0
conv.i.v
set.v.v eq
conv.b.v
call.i string argc=1
add.v.v
push.s " y="
conv.s.v
add.v.v
push.i 1
conv.i.v
call.i joystick_ypos argc=1
call.i string argc=1
add.v.v
push.s " direction="
conv.s.v
add.v.v
push.i 1
conv.i.v
call.i joystick_direction argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
