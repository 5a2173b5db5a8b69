.builtin font_texture_page_size
; "page " + string(font_texture_page_size)
push.s "page "
conv.s.v
push.v $font_texture_page_size$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; "alpha " + string(draw_get_alpha())
push.s "alpha "
conv.s.v
call.i draw_get_alpha argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; "list " + string(ds_list_create())
push.s "list "
conv.s.v
call.i ds_list_create argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; font_texture_page_size = 512; draw_set_alpha(0.5); mp_potential_settings(45, 5, 7, false)
push.i 512
conv.i.v
pop.v.v $font_texture_page_size$
push.d 0.5
conv.d.v
call.i draw_set_alpha argc=1
popz.v
push.i 0
conv.i.v
push.i 7
conv.i.v
push.i 5
conv.i.v
push.i 45
conv.i.v
call.i mp_potential_settings argc=4
popz.v
; draw_primitive_begin(pr_trianglelist); draw_vertex(1, 2): left open
push.i 4
conv.i.v
call.i draw_primitive_begin argc=1
popz.v
push.i 2
conv.i.v
push.i 1
conv.i.v
call.i draw_vertex argc=2
popz.v
; "changed " + string(font_texture_page_size)
push.s "changed "
conv.s.v
push.v $font_texture_page_size$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
