; fix = physics_fixture_create(); physics_fixture_set_box_shape(fix, 100, 10); physics_fixture_bind(fix, self)
call.i physics_fixture_create argc=0
pop.v.v $fix$
push.i 10
conv.i.v
push.i 100
conv.i.v
push.v $fix$
call.i physics_fixture_set_box_shape argc=3
popz.v
push.i -1
conv.i.v
push.v $fix$
call.i physics_fixture_bind argc=2
popz.v
