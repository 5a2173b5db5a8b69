; sprite_add("quads.gif", 1, 0, 0, 0, 0) -> gif
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.s "quads.gif"
conv.s.v
call.i sprite_add argc=6
pop.v.v $gif$ scope=global
; sprite_add("quads.jpg", 1, 0, 0, 0, 0) -> jpg
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.s "quads.jpg"
conv.s.v
call.i sprite_add argc=6
pop.v.v $jpg$ scope=global
; background_add("quads.gif", 0, 0) -> bg
push.d 0
conv.d.v
push.d 0
conv.d.v
push.s "quads.gif"
conv.s.v
call.i background_add argc=3
pop.v.v $bg$ scope=global
; sprite_get_width(@gif)
push.v $gif$ scope=global
call.i sprite_get_width argc=1
call.i show_debug_message argc=1
popz.v
; sprite_get_height(@jpg)
push.v $jpg$ scope=global
call.i sprite_get_height argc=1
call.i show_debug_message argc=1
popz.v
; background_get_width(@bg)
push.v $bg$ scope=global
call.i background_get_width argc=1
call.i show_debug_message argc=1
popz.v
; surface_create(48, 16) -> check
push.d 16
conv.d.v
push.d 48
conv.d.v
call.i surface_create argc=2
pop.v.v $check$ scope=global
; surface_set_target(@check)
push.v $check$ scope=global
call.i surface_set_target argc=1
popz.v
; draw_clear(0)
push.d 0
conv.d.v
call.i draw_clear argc=1
popz.v
; draw_sprite(@gif, 0, 0, 0)
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.v $gif$ scope=global
call.i draw_sprite argc=4
popz.v
; draw_sprite(@jpg, 0, 16, 0)
push.d 0
conv.d.v
push.d 16
conv.d.v
push.d 0
conv.d.v
push.v $jpg$ scope=global
call.i draw_sprite argc=4
popz.v
; draw_background(@bg, 32, 0)
push.d 0
conv.d.v
push.d 32
conv.d.v
push.v $bg$ scope=global
call.i draw_background argc=3
popz.v
; surface_reset_target()
call.i surface_reset_target argc=0
popz.v
; surface_getpixel(@check, 4, 4)
push.d 4
conv.d.v
push.d 4
conv.d.v
push.v $check$ scope=global
call.i surface_getpixel argc=3
call.i show_debug_message argc=1
popz.v
; surface_getpixel(@check, 12, 4)
push.d 4
conv.d.v
push.d 12
conv.d.v
push.v $check$ scope=global
call.i surface_getpixel argc=3
call.i show_debug_message argc=1
popz.v
; surface_getpixel(@check, 4, 12)
push.d 12
conv.d.v
push.d 4
conv.d.v
push.v $check$ scope=global
call.i surface_getpixel argc=3
call.i show_debug_message argc=1
popz.v
; surface_getpixel(@check, 12, 12)
push.d 12
conv.d.v
push.d 12
conv.d.v
push.v $check$ scope=global
call.i surface_getpixel argc=3
call.i show_debug_message argc=1
popz.v
; surface_getpixel(@check, 20, 4)
push.d 4
conv.d.v
push.d 20
conv.d.v
push.v $check$ scope=global
call.i surface_getpixel argc=3
call.i show_debug_message argc=1
popz.v
; surface_getpixel(@check, 28, 4)
push.d 4
conv.d.v
push.d 28
conv.d.v
push.v $check$ scope=global
call.i surface_getpixel argc=3
call.i show_debug_message argc=1
popz.v
; surface_getpixel(@check, 20, 12)
push.d 12
conv.d.v
push.d 20
conv.d.v
push.v $check$ scope=global
call.i surface_getpixel argc=3
call.i show_debug_message argc=1
popz.v
; surface_getpixel(@check, 28, 12)
push.d 12
conv.d.v
push.d 28
conv.d.v
push.v $check$ scope=global
call.i surface_getpixel argc=3
call.i show_debug_message argc=1
popz.v
; surface_getpixel(@check, 36, 4)
push.d 4
conv.d.v
push.d 36
conv.d.v
push.v $check$ scope=global
call.i surface_getpixel argc=3
call.i show_debug_message argc=1
popz.v
; surface_getpixel(@check, 44, 12)
push.d 12
conv.d.v
push.d 44
conv.d.v
push.v $check$ scope=global
call.i surface_getpixel argc=3
call.i show_debug_message argc=1
popz.v
; alarm[0] = 2: the game ends in its second step, after a frame was shown
.builtin alarm
push.i 2
conv.i.v
push.i 0
pop.v.v $alarm$ index
