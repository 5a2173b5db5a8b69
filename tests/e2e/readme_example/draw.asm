.builtin x
.builtin y
; draw_self(); draw_set_colour(c_yellow); draw_text(x, y - 12, "ship")
call.i draw_self argc=0
popz.v
push.i c_yellow
conv.i.v
call.i draw_set_colour argc=1
popz.v
push.s "ship"
conv.s.v
push.v $y$
push.i 12
sub.i.v
push.v $x$
call.i draw_text argc=3
popz.v
