.builtin alarm
push.i 3
conv.i.v
push.i 0
pop.v.v $alarm$ index
; global.ps = part_system_create()
call.i part_system_create argc=0
pop.v.v $ps$ scope=global
; global.dot = part_type_create(); part_type_shape(dot, 0); part_type_colour1(dot, 16777215); part_type_life(dot, 1000, 1000)
call.i part_type_create argc=0
pop.v.v $dot$ scope=global
push.i 0
conv.i.v
push.v $dot$ scope=global
call.i part_type_shape argc=2
popz.v
push.i 16777215
conv.i.v
push.v $dot$ scope=global
call.i part_type_colour1 argc=2
popz.v
push.i 1000
conv.i.v
push.i 1000
conv.i.v
push.v $dot$ scope=global
call.i part_type_life argc=3
popz.v
; part_particles_create(ps, 32, 32, dot, 1)
push.i 1
conv.i.v
push.v $dot$ scope=global
push.i 32
conv.i.v
push.i 32
conv.i.v
push.v $ps$ scope=global
call.i part_particles_create argc=5
popz.v
; global.box = part_type_create(); part_type_shape(box, 2); part_type_colour1(box, 65280); part_type_life(box, 1000, 1000)
call.i part_type_create argc=0
pop.v.v $box$ scope=global
push.i 2
conv.i.v
push.v $box$ scope=global
call.i part_type_shape argc=2
popz.v
push.i 65280
conv.i.v
push.v $box$ scope=global
call.i part_type_colour1 argc=2
popz.v
push.i 1000
conv.i.v
push.i 1000
conv.i.v
push.v $box$ scope=global
call.i part_type_life argc=3
popz.v
; part_particles_create(ps, 96, 32, box, 1)
push.i 1
conv.i.v
push.v $box$ scope=global
push.i 32
conv.i.v
push.i 96
conv.i.v
push.v $ps$ scope=global
call.i part_particles_create argc=5
popz.v
