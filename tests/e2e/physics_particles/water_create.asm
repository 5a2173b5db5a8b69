; physics_particle_set_radius(2); physics_particle_group_box(20, 10, 0)
push.i 2
conv.i.v
call.i physics_particle_set_radius argc=1
popz.v
push.i 0
conv.i.v
push.i 10
conv.i.v
push.i 20
conv.i.v
call.i physics_particle_group_box argc=3
popz.v
; physics_particle_group_begin(0, 0, 160, 150, 0, 0, 0, 0, c_red, 1, 1, 5); global.g = physics_particle_group_end()
push.i 5
conv.i.v
push.i 1
conv.i.v
push.i 1
conv.i.v
push.i 255
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 150
conv.i.v
push.i 160
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i physics_particle_group_begin argc=12
popz.v
call.i physics_particle_group_end argc=0
pop.v.v $g$ scope=global
; a zombie particle: physics_particle_create(2, 0, 0, 0, 0, 0, 1, 0)
push.i 0
conv.i.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 2
conv.i.v
call.i physics_particle_create argc=8
popz.v
; show_debug_message("start " + string(physics_particle_count())); alarm[0] = 120
.builtin alarm
push.s "start "
conv.s.v
call.i physics_particle_count argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 120
conv.i.v
push.i 0
pop.v.v $alarm$ index
