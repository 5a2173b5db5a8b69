.builtin x
.builtin bbox_left
push.s "x="
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "bbox_left="
conv.s.v
push.v $bbox_left$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
