; registration: the draw colour starts opaque white and the matrix stack at the identity
call.i draw_get_colour argc=0
call.i show_debug_message argc=1
popz.v
call.i matrix_stack_top argc=0
call.i show_debug_message argc=1
popz.v
call.i matrix_stack_is_empty argc=0
call.i show_debug_message argc=1
popz.v
; lights: a directional light, a point light enabled, the ambient colour and the switch
push.i 16777215
conv.i.v
push.i 2
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i draw_light_define_direction argc=5
popz.v
push.i 0
conv.i.v
call.i draw_light_get argc=1
call.i show_debug_message argc=1
popz.v
push.i 255
conv.i.v
push.i 100
conv.i.v
push.i 30
conv.i.v
push.i 20
conv.i.v
push.i 10
conv.i.v
push.i 3
conv.i.v
call.i draw_light_define_point argc=6
popz.v
push.i 1
conv.i.v
push.i 3
conv.i.v
call.i draw_light_enable argc=2
popz.v
push.i 3
conv.i.v
call.i draw_light_get argc=1
call.i show_debug_message argc=1
popz.v
call.i draw_light_get_ambient argc=0
call.i show_debug_message argc=1
popz.v
push.i 4210752
conv.i.v
call.i draw_light_define_ambient argc=1
popz.v
call.i draw_light_get_ambient argc=0
call.i show_debug_message argc=1
popz.v
push.i 1
conv.i.v
call.i draw_set_lighting argc=1
popz.v
call.i draw_get_lighting argc=0
call.i show_debug_message argc=1
popz.v
; the matrix stack: push a matrix twice, then pop back to empty
push.i 1
conv.i.v
push.i 1
conv.i.v
push.i 1
conv.i.v
push.i 90
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 3
conv.i.v
push.i 2
conv.i.v
push.i 1
conv.i.v
call.i matrix_build argc=9
pop.v.v $m$ scope=global
push.g.v $m$
call.i matrix_stack_push argc=1
popz.v
push.g.v $m$
call.i matrix_stack_push argc=1
popz.v
call.i matrix_stack_top argc=0
call.i show_debug_message argc=1
popz.v
call.i matrix_stack_pop argc=0
popz.v
call.i matrix_stack_pop argc=0
popz.v
call.i matrix_stack_is_empty argc=0
call.i show_debug_message argc=1
popz.v
; the world matrix set from a script matrix and read back
push.g.v $m$
push.i 2
conv.i.v
call.i matrix_set argc=2
popz.v
push.i 2
conv.i.v
call.i matrix_get argc=1
call.i show_debug_message argc=1
popz.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 1
conv.i.v
push.g.v $m$
call.i matrix_transform_vertex argc=4
call.i show_debug_message argc=1
popz.v
; a light index out of range is reported and the game goes on
push.i 1
conv.i.v
push.i 8
conv.i.v
call.i draw_light_enable argc=2
popz.v
push.i 8
conv.i.v
call.i draw_light_get argc=1
call.i show_debug_message argc=1
popz.v
