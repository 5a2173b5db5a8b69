; shader_is_compiled(0) and the shader set: it reports itself not compatible; drawing keeps the built-in shaders
push.i 0
conv.i.v
call.i shader_is_compiled argc=1
call.i string argc=1
call.i show_debug_message argc=1
popz.v
push.i 0
conv.i.v
call.i shader_set argc=1
popz.v
call.i shader_current argc=0
call.i string argc=1
call.i show_debug_message argc=1
popz.v
; a format of position and colour
call.i vertex_format_begin argc=0
popz.v
call.i vertex_format_add_position argc=0
popz.v
call.i vertex_format_add_colour argc=0
popz.v
call.i vertex_format_end argc=0
pop.v.v $fmt$ scope=global
; left: two triangles, frozen
call.i vertex_create_buffer argc=0
pop.v.v $left$ scope=global
push.v $fmt$ scope=global
push.v $left$ scope=global
call.i vertex_begin argc=2
popz.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.v $left$ scope=global
call.i vertex_position argc=3
popz.v
push.i 1
conv.i.v
push.i 255
conv.i.v
push.v $left$ scope=global
call.i vertex_colour argc=3
popz.v
push.i 0
conv.i.v
push.i 32
conv.i.v
push.v $left$ scope=global
call.i vertex_position argc=3
popz.v
push.i 1
conv.i.v
push.i 255
conv.i.v
push.v $left$ scope=global
call.i vertex_colour argc=3
popz.v
push.i 48
conv.i.v
push.i 0
conv.i.v
push.v $left$ scope=global
call.i vertex_position argc=3
popz.v
push.i 1
conv.i.v
push.i 255
conv.i.v
push.v $left$ scope=global
call.i vertex_colour argc=3
popz.v
push.i 0
conv.i.v
push.i 32
conv.i.v
push.v $left$ scope=global
call.i vertex_position argc=3
popz.v
push.i 1
conv.i.v
push.i 255
conv.i.v
push.v $left$ scope=global
call.i vertex_colour argc=3
popz.v
push.i 48
conv.i.v
push.i 32
conv.i.v
push.v $left$ scope=global
call.i vertex_position argc=3
popz.v
push.i 1
conv.i.v
push.i 255
conv.i.v
push.v $left$ scope=global
call.i vertex_colour argc=3
popz.v
push.i 48
conv.i.v
push.i 0
conv.i.v
push.v $left$ scope=global
call.i vertex_position argc=3
popz.v
push.i 1
conv.i.v
push.i 255
conv.i.v
push.v $left$ scope=global
call.i vertex_colour argc=3
popz.v
push.v $left$ scope=global
call.i vertex_end argc=1
popz.v
push.v $left$ scope=global
call.i vertex_freeze argc=1
popz.v
; right: two triangles
call.i vertex_create_buffer argc=0
pop.v.v $right$ scope=global
push.v $fmt$ scope=global
push.v $right$ scope=global
call.i vertex_begin argc=2
popz.v
push.i 0
conv.i.v
push.i 32
conv.i.v
push.v $right$ scope=global
call.i vertex_position argc=3
popz.v
push.i 1
conv.i.v
push.i 65280
conv.i.v
push.v $right$ scope=global
call.i vertex_colour argc=3
popz.v
push.i 0
conv.i.v
push.i 64
conv.i.v
push.v $right$ scope=global
call.i vertex_position argc=3
popz.v
push.i 1
conv.i.v
push.i 65280
conv.i.v
push.v $right$ scope=global
call.i vertex_colour argc=3
popz.v
push.i 24
conv.i.v
push.i 32
conv.i.v
push.v $right$ scope=global
call.i vertex_position argc=3
popz.v
push.i 1
conv.i.v
push.i 65280
conv.i.v
push.v $right$ scope=global
call.i vertex_colour argc=3
popz.v
push.i 0
conv.i.v
push.i 64
conv.i.v
push.v $right$ scope=global
call.i vertex_position argc=3
popz.v
push.i 1
conv.i.v
push.i 65280
conv.i.v
push.v $right$ scope=global
call.i vertex_colour argc=3
popz.v
push.i 24
conv.i.v
push.i 64
conv.i.v
push.v $right$ scope=global
call.i vertex_position argc=3
popz.v
push.i 1
conv.i.v
push.i 65280
conv.i.v
push.v $right$ scope=global
call.i vertex_colour argc=3
popz.v
push.i 24
conv.i.v
push.i 32
conv.i.v
push.v $right$ scope=global
call.i vertex_position argc=3
popz.v
push.i 1
conv.i.v
push.i 65280
conv.i.v
push.v $right$ scope=global
call.i vertex_colour argc=3
popz.v
push.v $right$ scope=global
call.i vertex_end argc=1
popz.v
push.v $left$ scope=global
call.i vertex_get_number argc=1
call.i string argc=1
call.i show_debug_message argc=1
popz.v
