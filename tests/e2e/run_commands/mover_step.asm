; if (place_meeting(x + 2, y, oWall)) { show_debug_message("meeting at " + string(x)); instance_change(oStopped, true) }
.builtin x
.builtin y
push.i 2
conv.i.v
push.v $y$
push.v $x$
push.i 2
add.i.v
call.i place_meeting argc=3
conv.v.b
bf done
push.s "meeting at "
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 1
conv.i.v
push.i 3
conv.i.v
call.i instance_change argc=2
popz.v
done:
