; legacy 3-D mode: both starts return 1; the depth clamps in 3-D mode
call.i d3d_start argc=0
call.i show_debug_message argc=1
popz.v
call.i d3d_start argc=0
call.i show_debug_message argc=1
popz.v
push.i 20000
conv.i.v
call.i d3d_set_depth argc=1
popz.v
; the world transform: translate, then scale, applied to (1, 0, 0)
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 10
conv.i.v
call.i d3d_transform_set_translation argc=3
popz.v
push.i 2
conv.i.v
push.i 2
conv.i.v
push.i 2
conv.i.v
call.i d3d_transform_add_scaling argc=3
popz.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 1
conv.i.v
call.i d3d_transform_vertex argc=3
call.i show_debug_message argc=1
popz.v
; the same through script matrices
push.i 1
conv.i.v
push.i 1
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
push.i 10
conv.i.v
call.i matrix_build argc=9
pop.v.v $t$ scope=global
push.i 2
conv.i.v
push.i 2
conv.i.v
push.i 2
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
push.i 0
conv.i.v
call.i matrix_build argc=9
pop.v.v $s$ scope=global
push.g.v $s$
push.g.v $t$
call.i matrix_multiply argc=2
pop.v.v $m$ scope=global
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
; the stack: push, change, top restores
call.i d3d_transform_stack_push argc=0
call.i show_debug_message argc=1
popz.v
call.i d3d_transform_set_identity argc=0
popz.v
call.i d3d_transform_stack_top argc=0
call.i show_debug_message argc=1
popz.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 1
conv.i.v
call.i d3d_transform_vertex argc=3
call.i show_debug_message argc=1
popz.v
call.i d3d_transform_stack_discard argc=0
call.i show_debug_message argc=1
popz.v
call.i d3d_transform_stack_empty argc=0
call.i show_debug_message argc=1
popz.v
call.i d3d_transform_stack_pop argc=0
call.i show_debug_message argc=1
popz.v
; frustum of an orthographic 640 x 480 view: the centre is inside, far left is not
push.i 0
conv.i.v
push.i 480
conv.i.v
push.i 640
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i d3d_set_projection_ortho argc=5
popz.v
call.i frustum_build argc=0
popz.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.i 240
conv.i.v
push.i 320
conv.i.v
call.i frustum_test_sphere argc=4
call.i show_debug_message argc=1
popz.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.i 240
conv.i.v
push.i -680
conv.i.v
call.i frustum_test_sphere argc=4
call.i show_debug_message argc=1
popz.v
; lights and fog are accepted; a bad index is reported and the game goes on
push.i 16777215
conv.i.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i d3d_light_define_direction argc=5
popz.v
push.i 1
conv.i.v
push.i 9
conv.i.v
call.i d3d_light_enable argc=2
popz.v
push.i 1
conv.i.v
call.i d3d_set_lighting argc=1
popz.v
push.i 100
conv.i.v
push.i 10
conv.i.v
push.i 255
conv.i.v
push.i 1
conv.i.v
call.i d3d_set_fog argc=4
popz.v
; a model of a 24-step cylinder saved, loaded into another model and saved again: the files agree
call.i d3d_model_create argc=0
pop.v.v $a$ scope=global
push.i 24
conv.i.v
push.i 1
conv.i.v
push.i 1
conv.i.v
push.i 1
conv.i.v
push.i 5
conv.i.v
push.i 10
conv.i.v
push.i 10
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.g.v $a$
call.i d3d_model_cylinder argc=11
popz.v
push.s "cyl.txt"
conv.s.v
push.g.v $a$
call.i d3d_model_save argc=2
popz.v
call.i d3d_model_create argc=0
pop.v.v $b$ scope=global
push.s "cyl.txt"
conv.s.v
push.g.v $b$
call.i d3d_model_load argc=2
call.i show_debug_message argc=1
popz.v
push.s "cyl2.txt"
conv.s.v
push.g.v $b$
call.i d3d_model_save argc=2
popz.v
push.s "cyl2.txt"
conv.s.v
call.i file_text_open_read argc=1
pop.v.v $f$ scope=global
push.g.v $f$
call.i file_text_read_string argc=1
call.i show_debug_message argc=1
popz.v
push.g.v $f$
call.i file_text_readln argc=1
popz.v
push.g.v $f$
call.i file_text_read_string argc=1
call.i show_debug_message argc=1
popz.v
push.g.v $f$
call.i file_text_readln argc=1
popz.v
push.g.v $f$
call.i file_text_read_string argc=1
call.i show_debug_message argc=1
popz.v
push.g.v $f$
call.i file_text_close argc=1
popz.v
; a missing file gives 0 and a line on the debug console
push.s "missing.txt"
conv.s.v
push.g.v $b$
call.i d3d_model_load argc=2
call.i show_debug_message argc=1
popz.v
; the model drawn twice (headless: recorded once, drawn from its recording)
push.i -1
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.g.v $a$
call.i d3d_model_draw argc=5
popz.v
push.i -1
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 5
conv.i.v
push.g.v $a$
call.i d3d_model_draw argc=5
popz.v
push.i 0
conv.i.v
call.i d3d_model_destroy argc=1
popz.v
call.i d3d_model_create argc=0
call.i show_debug_message argc=1
popz.v
call.i d3d_end argc=0
popz.v
