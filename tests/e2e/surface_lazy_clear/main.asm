; global.a = surface_create(8, 4)
push.i 4
conv.i.v
push.i 8
conv.i.v
call.i surface_create argc=2
pop.v.v $a$ scope=global
; global.b = surface_create(8, 4)
push.i 4
conv.i.v
push.i 8
conv.i.v
call.i surface_create argc=2
pop.v.v $b$ scope=global
; surface_set_target(a); draw_clear(0x112233)
push.g.v $a$
call.i surface_set_target argc=1
popz.v
push.i 1122867
conv.i.v
call.i draw_clear argc=1
popz.v
; surface_set_target(b); draw_clear(0x445566)  (nested: b over a)
push.g.v $b$
call.i surface_set_target argc=1
popz.v
push.i 4478310
conv.i.v
call.i draw_clear argc=1
popz.v
; surface_reset_target(); draw_clear(0x778899)  (back on a: a's second clear wins)
call.i surface_reset_target argc=0
popz.v
push.i 7833753
conv.i.v
call.i draw_clear argc=1
popz.v
call.i surface_reset_target argc=0
popz.v
; show(surface_getpixel(a, 0, 0))
push.i 0
conv.i.v
push.i 0
conv.i.v
push.g.v $a$
call.i surface_getpixel argc=3
call.i show_debug_message argc=1
popz.v
; show(surface_getpixel(a, 7, 3))
push.i 3
conv.i.v
push.i 7
conv.i.v
push.g.v $a$
call.i surface_getpixel argc=3
call.i show_debug_message argc=1
popz.v
; show(surface_getpixel(b, 0, 0))
push.i 0
conv.i.v
push.i 0
conv.i.v
push.g.v $b$
call.i surface_getpixel argc=3
call.i show_debug_message argc=1
popz.v
; show(surface_getpixel(b, 7, 3))
push.i 3
conv.i.v
push.i 7
conv.i.v
push.g.v $b$
call.i surface_getpixel argc=3
call.i show_debug_message argc=1
popz.v
; surface_set_target(b); draw_clear_alpha(0x0000FF, 0.5); surface_reset_target()
push.g.v $b$
call.i surface_set_target argc=1
popz.v
push.d 0.5
conv.d.v
push.i 255
conv.i.v
call.i draw_clear_alpha argc=2
popz.v
call.i surface_reset_target argc=0
popz.v
; show(surface_getpixel_ext(b, 3, 2))
push.i 2
conv.i.v
push.i 3
conv.i.v
push.g.v $b$
call.i surface_getpixel_ext argc=3
call.i show_debug_message argc=1
popz.v
; show(surface_getpixel(a, 3, 2))
push.i 2
conv.i.v
push.i 3
conv.i.v
push.g.v $a$
call.i surface_getpixel argc=3
call.i show_debug_message argc=1
popz.v
; surface_free(a); global.c = surface_create(8, 4): a new surface reads as the device made it
push.g.v $a$
call.i surface_free argc=1
popz.v
push.i 4
conv.i.v
push.i 8
conv.i.v
call.i surface_create argc=2
pop.v.v $c$ scope=global
; show(surface_getpixel_ext(c, 5, 1))
push.i 1
conv.i.v
push.i 5
conv.i.v
push.g.v $c$
call.i surface_getpixel_ext argc=3
call.i show_debug_message argc=1
popz.v
