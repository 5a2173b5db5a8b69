; fix = physics_fixture_create(); box 10 x 10 half sizes; density 1; bind to self; alarm[0] = 90
.builtin alarm
call.i physics_fixture_create argc=0
pop.v.v $fix$
push.i 10
conv.i.v
push.i 10
conv.i.v
push.v $fix$
call.i physics_fixture_set_box_shape argc=3
popz.v
push.i 1
conv.i.v
push.v $fix$
call.i physics_fixture_set_density argc=2
popz.v
push.i -1
conv.i.v
push.v $fix$
call.i physics_fixture_bind argc=2
popz.v
push.i 90
conv.i.v
push.i 0
pop.v.v $alarm$ index
