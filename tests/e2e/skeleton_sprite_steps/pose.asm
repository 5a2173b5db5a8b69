.builtin image_index
push.s "pose "
conv.s.v
push.v $image_index$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
