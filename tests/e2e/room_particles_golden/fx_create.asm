; random_set_seed(11)
push.i 11
conv.i.v
call.i random_set_seed argc=1
popz.v
; global.ps = part_system_create(); global.t = part_type_create()
call.i part_system_create argc=0
pop.v.v $ps$ scope=global
call.i part_type_create argc=0
pop.v.v $t$ scope=global
; part_type_shape(t, pt_shape_square); part_type_size(t, 0.0625, 0.0625, 0, 0)
push.i 2
conv.i.v
push.v $t$ scope=global
call.i part_type_shape argc=2
popz.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.d 0.0625
conv.d.v
push.d 0.0625
conv.d.v
push.v $t$ scope=global
call.i part_type_size argc=5
popz.v
; part_type_colour1(t, c_red); part_type_life(t, 100, 100)
push.i 255
conv.i.v
push.v $t$ scope=global
call.i part_type_colour1 argc=2
popz.v
push.i 100
conv.i.v
push.i 100
conv.i.v
push.v $t$ scope=global
call.i part_type_life argc=3
popz.v
; global.em = part_emitter_create(ps); part_emitter_region(ps, em, 34, 60, 20, 44, ps_shape_rectangle, ps_distr_linear)
push.v $ps$ scope=global
call.i part_emitter_create argc=1
pop.v.v $em$ scope=global
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 44
conv.i.v
push.i 20
conv.i.v
push.i 60
conv.i.v
push.i 34
conv.i.v
push.v $em$ scope=global
push.v $ps$ scope=global
call.i part_emitter_region argc=8
popz.v
; part_emitter_burst(ps, em, t, 8)
push.i 8
conv.i.v
push.v $t$ scope=global
push.v $em$ scope=global
push.v $ps$ scope=global
call.i part_emitter_burst argc=4
popz.v
; display_set_gui_size(32, 24)
push.i 24
conv.i.v
push.i 32
conv.i.v
call.i display_set_gui_size argc=2
popz.v
