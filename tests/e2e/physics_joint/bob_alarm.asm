; show_debug_message("distance " + string(round(point_distance(160, 50, x, y))) + " length "
;     + string(round(physics_joint_get_value(global.j, 15))) + " below " + string(y > 60) + " id "
;     + string(global.j)); game_end()
.builtin x
.builtin y
push.s "distance "
conv.s.v
push.v $y$
push.v $x$
push.i 50
conv.i.v
push.i 160
conv.i.v
call.i point_distance argc=4
call.i round argc=1
call.i string argc=1
add.v.v
push.s " length "
conv.s.v
add.v.v
push.i 15
conv.i.v
push.v $j$ scope=global
call.i physics_joint_get_value argc=2
call.i round argc=1
call.i string argc=1
add.v.v
push.s " below "
conv.s.v
add.v.v
push.v $y$
push.i 60
conv.i.v
set.v.v gt
conv.b.v
call.i string argc=1
add.v.v
push.s " id "
conv.s.v
add.v.v
push.v $j$ scope=global
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
