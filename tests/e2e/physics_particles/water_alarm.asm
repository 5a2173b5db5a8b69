; b = buffer_create(16, buffer_grow, 1); physics_particle_get_data_particle(0, b, 2)
push.i 1
conv.i.v
push.i 1
conv.i.v
push.i 16
conv.i.v
call.i buffer_create argc=3
pop.v.v $b$
push.i 2
conv.i.v
push.v $b$
push.i 0
conv.i.v
call.i physics_particle_get_data_particle argc=3
popz.v
; show_debug_message("count " + string(physics_particle_count()) + " group " + string(physics_particle_group_count(global.g))
;   + " centre " + string(round(physics_particle_group_get_centre_y(global.g))) + " first " + string(round(buffer_read(b, buffer_f32))) + " " + string(round(buffer_read(b, buffer_f32)))); game_end()
push.s "count "
conv.s.v
call.i physics_particle_count argc=0
call.i string argc=1
add.v.v
push.s " group "
conv.s.v
add.v.v
push.v $g$ scope=global
call.i physics_particle_group_count argc=1
call.i string argc=1
add.v.v
push.s " centre "
conv.s.v
add.v.v
push.v $g$ scope=global
call.i physics_particle_group_get_centre_y argc=1
call.i round argc=1
call.i string argc=1
add.v.v
push.s " first "
conv.s.v
add.v.v
push.i 8
conv.i.v
push.v $b$
call.i buffer_read argc=2
call.i round argc=1
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.i 8
conv.i.v
push.v $b$
call.i buffer_read argc=2
call.i round argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
