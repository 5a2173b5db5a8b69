; draw_set_colour(c_lime); draw_rectangle(28, 0, 31, 3, false) in a 32 x 24 GUI
push.i 65280
conv.i.v
call.i draw_set_colour argc=1
popz.v
push.i 0
conv.i.v
push.i 3
conv.i.v
push.i 31
conv.i.v
push.i 0
conv.i.v
push.i 28
conv.i.v
call.i draw_rectangle argc=5
popz.v
