.builtin mouse_x
.builtin mouse_y
.builtin mouse_button
.builtin mouse_lastbutton
push.s "mouse "
conv.s.v
push.v $mouse_x$
call.i string argc=1
add.v.v
push.s ","
conv.s.v
add.v.v
push.v $mouse_y$
call.i string argc=1
add.v.v
push.s " button="
conv.s.v
add.v.v
push.v $mouse_button$
call.i string argc=1
add.v.v
push.s " last="
conv.s.v
add.v.v
push.v $mouse_lastbutton$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
