; show_debug_message("step " + string(part_particles_count(ps)) + " " + string(part_particles_count(2)))
push.s "step "
conv.s.v
push.v $ps$ scope=global
call.i part_particles_count argc=1
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.i 2
conv.i.v
call.i part_particles_count argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
