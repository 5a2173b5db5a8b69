; a 8 x 8 box of density 1 bound to self; global.j = physics_joint_distance_create(oAnchor, self,
; 160, 50, 224, 50, false); alarm[0] = 60
.builtin alarm
call.i physics_fixture_create argc=0
pop.v.v $fix$
push.i 4
conv.i.v
push.i 4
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
push.i 0
conv.i.v
push.i 50
conv.i.v
push.i 224
conv.i.v
push.i 50
conv.i.v
push.i 160
conv.i.v
push.i -1
conv.i.v
push.i 0
conv.i.v
call.i physics_joint_distance_create argc=7
pop.v.v $j$ scope=global
push.i 60
conv.i.v
push.i 0
pop.v.v $alarm$ index
