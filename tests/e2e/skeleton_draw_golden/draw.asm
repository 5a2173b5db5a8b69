call.i draw_self argc=0
popz.v
push.d 16777215
conv.d.v
call.i draw_set_colour argc=1
popz.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.d 1
conv.d.v
push.d 24
conv.d.v
push.d 20
conv.d.v
push.d 0
conv.d.v
push.s "walk"
conv.s.v
push.d 0
conv.d.v
call.i draw_skeleton_collision argc=9
popz.v
push.d 0.5
conv.d.v
push.d 16777215
conv.d.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.d -1
conv.d.v
push.d 24
conv.d.v
push.d 48
conv.d.v
push.d 0
conv.d.v
push.s "default"
conv.s.v
push.s "walk"
conv.s.v
push.d 0
conv.d.v
call.i draw_skeleton argc=11
popz.v
