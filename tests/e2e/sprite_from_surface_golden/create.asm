; surface_create(8, 8) -> red
push.d 8
conv.d.v
push.d 8
conv.d.v
call.i surface_create argc=2
pop.v.v $red$ scope=global
; surface_create(8, 8) -> green
push.d 8
conv.d.v
push.d 8
conv.d.v
call.i surface_create argc=2
pop.v.v $green$ scope=global
; surface_create(8, 8) -> blue
push.d 8
conv.d.v
push.d 8
conv.d.v
call.i surface_create argc=2
pop.v.v $blue$ scope=global
; surface_create(24, 8) -> check
push.d 8
conv.d.v
push.d 24
conv.d.v
call.i surface_create argc=2
pop.v.v $check$ scope=global
; surface_set_target(@red)
push.v $red$ scope=global
call.i surface_set_target argc=1
popz.v
; draw_clear(255)
push.d 255
conv.d.v
call.i draw_clear argc=1
popz.v
; surface_reset_target()
call.i surface_reset_target argc=0
popz.v
; surface_set_target(@green)
push.v $green$ scope=global
call.i surface_set_target argc=1
popz.v
; draw_clear(65280)
push.d 65280
conv.d.v
call.i draw_clear argc=1
popz.v
; surface_reset_target()
call.i surface_reset_target argc=0
popz.v
; surface_set_target(@blue)
push.v $blue$ scope=global
call.i surface_set_target argc=1
popz.v
; draw_clear(16711680)
push.d 16711680
conv.d.v
call.i draw_clear argc=1
popz.v
; surface_reset_target()
call.i surface_reset_target argc=0
popz.v
; sprite_create_from_surface(@red, 0, 0, 8, 8, 0, 0, 0, 0) -> spr
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 8
conv.d.v
push.d 8
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.v $red$ scope=global
call.i sprite_create_from_surface argc=9
pop.v.v $spr$ scope=global
; sprite_add_from_surface(@spr, @green, 0, 0, 8, 8, 0, 0)
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 8
conv.d.v
push.d 8
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.v $green$ scope=global
push.v $spr$ scope=global
call.i sprite_add_from_surface argc=8
popz.v
; background_create_from_surface(@blue, 0, 0, 8, 8, 0, 0) -> bg
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 8
conv.d.v
push.d 8
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.v $blue$ scope=global
call.i background_create_from_surface argc=7
pop.v.v $bg$ scope=global
; sprite_get_number(@spr)
push.v $spr$ scope=global
call.i sprite_get_number argc=1
call.i show_debug_message argc=1
popz.v
; background_get_width(@bg)
push.v $bg$ scope=global
call.i background_get_width argc=1
call.i show_debug_message argc=1
popz.v
; surface_set_target(@check)
push.v $check$ scope=global
call.i surface_set_target argc=1
popz.v
; draw_clear(0)
push.d 0
conv.d.v
call.i draw_clear argc=1
popz.v
; draw_sprite(@spr, 0, 0, 0)
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.v $spr$ scope=global
call.i draw_sprite argc=4
popz.v
; draw_sprite(@spr, 1, 8, 0)
push.d 0
conv.d.v
push.d 8
conv.d.v
push.d 1
conv.d.v
push.v $spr$ scope=global
call.i draw_sprite argc=4
popz.v
; draw_background(@bg, 16, 0)
push.d 0
conv.d.v
push.d 16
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
; surface_getpixel(@check, 20, 4)
push.d 4
conv.d.v
push.d 20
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
