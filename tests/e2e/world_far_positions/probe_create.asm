; x = v for each case, then bbox_left, bbox_right, place_meeting(x, y, oWall),
; collision_rectangle(-1e10, -1e10, 1e10, 1e10, oProbe, false, false)
.builtin x
.builtin y
.builtin bbox_left
.builtin bbox_right
push.d 0
conv.d.v
pop.v.v $x$
push.s "0: "
conv.s.v
push.v $bbox_left$
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.v $bbox_right$
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.i 1
conv.i.v
push.v $y$
push.v $x$
call.i place_meeting argc=3
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.d 1e10
conv.d.v
push.d 1e10
conv.d.v
push.d -1e10
conv.d.v
push.d -1e10
conv.d.v
call.i collision_rectangle argc=7
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d nan
conv.d.v
pop.v.v $x$
push.s "nan: "
conv.s.v
push.v $bbox_left$
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.v $bbox_right$
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.i 1
conv.i.v
push.v $y$
push.v $x$
call.i place_meeting argc=3
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.d 1e10
conv.d.v
push.d 1e10
conv.d.v
push.d -1e10
conv.d.v
push.d -1e10
conv.d.v
call.i collision_rectangle argc=7
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d inf
conv.d.v
pop.v.v $x$
push.s "inf: "
conv.s.v
push.v $bbox_left$
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.v $bbox_right$
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.i 1
conv.i.v
push.v $y$
push.v $x$
call.i place_meeting argc=3
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.d 1e10
conv.d.v
push.d 1e10
conv.d.v
push.d -1e10
conv.d.v
push.d -1e10
conv.d.v
call.i collision_rectangle argc=7
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d -inf
conv.d.v
pop.v.v $x$
push.s "-inf: "
conv.s.v
push.v $bbox_left$
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.v $bbox_right$
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.i 1
conv.i.v
push.v $y$
push.v $x$
call.i place_meeting argc=3
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.d 1e10
conv.d.v
push.d 1e10
conv.d.v
push.d -1e10
conv.d.v
push.d -1e10
conv.d.v
call.i collision_rectangle argc=7
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 3e9
conv.d.v
pop.v.v $x$
push.s "3e9: "
conv.s.v
push.v $bbox_left$
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.v $bbox_right$
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.i 1
conv.i.v
push.v $y$
push.v $x$
call.i place_meeting argc=3
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.d 1e10
conv.d.v
push.d 1e10
conv.d.v
push.d -1e10
conv.d.v
push.d -1e10
conv.d.v
call.i collision_rectangle argc=7
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d -3e9
conv.d.v
pop.v.v $x$
push.s "-3e9: "
conv.s.v
push.v $bbox_left$
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.v $bbox_right$
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.i 1
conv.i.v
push.v $y$
push.v $x$
call.i place_meeting argc=3
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.d 1e10
conv.d.v
push.d 1e10
conv.d.v
push.d -1e10
conv.d.v
push.d -1e10
conv.d.v
call.i collision_rectangle argc=7
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 1e30
conv.d.v
pop.v.v $x$
push.s "1e30: "
conv.s.v
push.v $bbox_left$
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.v $bbox_right$
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.i 1
conv.i.v
push.v $y$
push.v $x$
call.i place_meeting argc=3
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.d 1e10
conv.d.v
push.d 1e10
conv.d.v
push.d -1e10
conv.d.v
push.d -1e10
conv.d.v
call.i collision_rectangle argc=7
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
