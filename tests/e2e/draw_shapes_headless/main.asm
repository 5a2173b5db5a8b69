push.i 30
conv.i.v
call.i draw_set_circle_precision argc=1
popz.v
push.i 255
conv.i.v
call.i draw_set_colour argc=1
popz.v
push.i 0
conv.i.v
push.i 10
conv.i.v
push.i 10
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i draw_rectangle argc=5
popz.v
push.i 1
conv.i.v
push.i 5
conv.i.v
push.i 20
conv.i.v
push.i 20
conv.i.v
call.i draw_circle argc=4
popz.v
push.i 8
conv.i.v
push.i 50
conv.i.v
push.i 100
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i draw_roundrect_ext argc=5
popz.v
push.i 1
conv.i.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.i 65280
conv.i.v
push.i 255
conv.i.v
push.i 0
conv.i.v
push.i 50
conv.i.v
push.i 10
conv.i.v
push.i 100
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i draw_healthbar argc=11
popz.v
push.i 4
conv.i.v
call.i draw_primitive_begin argc=1
popz.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i draw_vertex argc=2
popz.v
push.i 0
conv.i.v
push.i 10
conv.i.v
call.i draw_vertex argc=2
popz.v
push.i 10
conv.i.v
push.i 0
conv.i.v
call.i draw_vertex argc=2
popz.v
push.i 5
conv.i.v
push.i 5
conv.i.v
call.i draw_vertex argc=2
popz.v
call.i draw_primitive_end argc=0
popz.v
push.i 5
conv.i.v
call.i draw_set_halign argc=1
popz.v
push.s "abc"
conv.s.v
call.i string_width argc=1
call.i show_debug_message argc=1
popz.v
call.i draw_get_alpha_test_ref_value argc=0
call.i show_debug_message argc=1
popz.v
push.i 2
conv.i.v
call.i draw_set_swf_aa_level argc=1
popz.v
call.i draw_get_swf_aa_level argc=0
call.i show_debug_message argc=1
popz.v
push.i -1
conv.i.v
call.i texture_get_uvs argc=1
popz.v
push.s "drawn"
conv.s.v
call.i show_debug_message argc=1
popz.v
push.i 3
conv.i.v
call.i texture_global_scale argc=1
popz.v
push.s "not reached"
conv.s.v
call.i show_debug_message argc=1
popz.v
