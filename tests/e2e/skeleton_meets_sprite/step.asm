.builtin x
.builtin y
; show_debug_message("apart " + string(place_meeting(x, y, 1)))
push.s "apart "
conv.s.v
push.i 1
conv.i.v
push.v $y$
push.v $x$
call.i place_meeting argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; show_debug_message("touching " + string(place_meeting(x, y, 2)))
push.s "touching "
conv.s.v
push.i 2
conv.i.v
push.v $y$
push.v $x$
call.i place_meeting argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
