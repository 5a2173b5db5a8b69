; random_set_seed(7)
push.i 7
conv.i.v
call.i random_set_seed argc=1
popz.v
; global.ps = part_system_create(); global.t = part_type_create()
call.i part_system_create argc=0
pop.v.v $ps$ scope=global
call.i part_type_create argc=0
pop.v.v $t$ scope=global
; part_type_life(t, 2, 6); part_type_speed(t, 1, 3, 0, 0); part_type_direction(t, 0, 360, 0, 0)
push.i 6
conv.i.v
push.i 2
conv.i.v
push.v $t$ scope=global
call.i part_type_life argc=3
popz.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 3
conv.i.v
push.i 1
conv.i.v
push.v $t$ scope=global
call.i part_type_speed argc=5
popz.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 360
conv.i.v
push.i 0
conv.i.v
push.v $t$ scope=global
call.i part_type_direction argc=5
popz.v
; global.em = part_emitter_create(ps)
push.v $ps$ scope=global
call.i part_emitter_create argc=1
pop.v.v $em$ scope=global
; part_emitter_region(ps, em, 0, 100, 0, 100, ps_shape_ellipse, ps_distr_gaussian)
push.i 1
conv.i.v
push.i 1
conv.i.v
push.i 100
conv.i.v
push.i 0
conv.i.v
push.i 100
conv.i.v
push.i 0
conv.i.v
push.v $em$ scope=global
push.v $ps$ scope=global
call.i part_emitter_region argc=8
popz.v
; part_emitter_burst(ps, em, t, 50)
push.i 50
conv.i.v
push.v $t$ scope=global
push.v $em$ scope=global
push.v $ps$ scope=global
call.i part_emitter_burst argc=4
popz.v
; show_debug_message("burst " + string(part_particles_count(ps)))
push.s "burst "
conv.s.v
push.v $ps$ scope=global
call.i part_particles_count argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; effect_create_above(ef_explosion, 50, 50, 0, c_red): the effects make their two systems, 1 and 2
push.i 255
conv.i.v
push.i 0
conv.i.v
push.i 50
conv.i.v
push.i 50
conv.i.v
push.i 0
conv.i.v
call.i effect_create_above argc=5
popz.v
push.s "effect "
conv.s.v
push.i 2
conv.i.v
call.i part_particles_count argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; part_particles_create(99, 0, 0, t, 1): no such system
push.i 1
conv.i.v
push.v $t$ scope=global
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 99
conv.i.v
call.i part_particles_create argc=5
popz.v
; alarm[0] = 7
.builtin alarm
push.i 7
conv.i.v
push.i 0
pop.v.v $alarm$ index
