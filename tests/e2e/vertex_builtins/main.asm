push.s "begin "
conv.s.v
call.i vertex_format_begin argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i vertex_format_add_position argc=0
popz.v
call.i vertex_format_add_colour argc=0
popz.v
call.i vertex_format_add_texcoord argc=0
popz.v
call.i vertex_format_end argc=0
pop.v.v $f$ scope=global
push.s "format "
conv.s.v
push.v $f$ scope=global
call.i string argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; end without begin, and an add without a format, report (not fatal)
call.i vertex_format_end argc=0
popz.v
call.i vertex_format_add_normal argc=0
popz.v
push.i 10
conv.i.v
call.i vertex_create_buffer_ext argc=1
pop.v.v $a$ scope=global
push.s "size "
conv.s.v
push.v $a$ scope=global
call.i vertex_get_buffer_size argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.v $a$ scope=global
call.i vertex_delete_buffer argc=1
popz.v
push.s "reused "
conv.s.v
call.i vertex_create_buffer argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i vertex_create_buffer argc=0
pop.v.v $b$ scope=global
push.v $f$ scope=global
push.v $b$ scope=global
call.i vertex_begin argc=2
popz.v
; texture coordinate, colour, position: one whole vertex
push.d 0.5
conv.d.v
push.d 0.5
conv.d.v
push.v $b$ scope=global
call.i vertex_texcoord argc=3
popz.v
push.i 1
conv.i.v
push.i 255
conv.i.v
push.v $b$ scope=global
call.i vertex_colour argc=3
popz.v
push.s "vertices before the position "
conv.s.v
push.v $b$ scope=global
call.i vertex_get_number argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 2
conv.i.v
push.i 1
conv.i.v
push.v $b$ scope=global
call.i vertex_position argc=3
popz.v
push.s "vertices "
conv.s.v
push.v $b$ scope=global
call.i vertex_get_number argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; a second position before the colour is fatal
push.i 4
conv.i.v
push.i 3
conv.i.v
push.v $b$ scope=global
call.i vertex_position argc=3
popz.v
push.i 6
conv.i.v
push.i 5
conv.i.v
push.v $b$ scope=global
call.i vertex_position argc=3
popz.v
push.s "not reached "
conv.s.v
push.i 0
conv.i.v
call.i string argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
