; draw_self(), then draw_path(0, 40, 4, false) in white
call.i draw_self argc=0
popz.v
push.i 16777215
conv.i.v
call.i draw_set_colour argc=1
popz.v
push.i 0
conv.i.v
push.i 4
conv.i.v
push.i 40
conv.i.v
push.i 0
conv.i.v
call.i draw_path argc=4
popz.v
