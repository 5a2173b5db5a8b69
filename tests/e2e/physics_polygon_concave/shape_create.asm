; fix = physics_fixture_create(); physics_fixture_set_polygon_shape(fix);
; add (0,0), (10,10), (10,0); show_debug_message("after")
call.i physics_fixture_create argc=0
pop.v.v $fix$
push.v $fix$
call.i physics_fixture_set_polygon_shape argc=1
popz.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.v $fix$
call.i physics_fixture_add_point argc=3
popz.v
push.i 10
conv.i.v
push.i 10
conv.i.v
push.v $fix$
call.i physics_fixture_add_point argc=3
popz.v
push.s "two points kept"
conv.s.v
call.i show_debug_message argc=1
popz.v
push.i 0
conv.i.v
push.i 10
conv.i.v
push.v $fix$
call.i physics_fixture_add_point argc=3
popz.v
push.s "after"
conv.s.v
call.i show_debug_message argc=1
popz.v
