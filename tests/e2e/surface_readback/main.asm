; global.surf = surface_create(16, 8)
push.i 8
conv.i.v
push.i 16
conv.i.v
call.i surface_create argc=2
pop.v.v $surf$ scope=global
; show(surface_set_target(surf))
push.g.v $surf$
call.i surface_set_target argc=1
call.i show_debug_message argc=1
popz.v
; draw_clear(0x336699)
push.i 3368601
conv.i.v
call.i draw_clear argc=1
popz.v
; show(surface_reset_target()), show(surface_reset_target()) with the stack empty
call.i surface_reset_target argc=0
call.i show_debug_message argc=1
popz.v
call.i surface_reset_target argc=0
call.i show_debug_message argc=1
popz.v
; show(surface_getpixel(surf, 5, 5)), show(surface_getpixel_ext(surf, 5, 5))
push.i 5
conv.i.v
push.i 5
conv.i.v
push.g.v $surf$
call.i surface_getpixel argc=3
call.i show_debug_message argc=1
popz.v
push.i 5
conv.i.v
push.i 5
conv.i.v
push.g.v $surf$
call.i surface_getpixel_ext argc=3
call.i show_debug_message argc=1
popz.v
; show(surface_getpixel(surf, -1, 0)) outside: 0
push.i 0
conv.i.v
push.i -1
conv.i.v
push.g.v $surf$
call.i surface_getpixel argc=3
call.i show_debug_message argc=1
popz.v
; show(surface_get_width(surf)), show(surface_get_height(surf))
push.g.v $surf$
call.i surface_get_width argc=1
call.i show_debug_message argc=1
popz.v
push.g.v $surf$
call.i surface_get_height argc=1
call.i show_debug_message argc=1
popz.v
; surface_free(surf); show(surface_exists(surf))
push.g.v $surf$
call.i surface_free argc=1
popz.v
push.g.v $surf$
call.i surface_exists argc=1
call.i show_debug_message argc=1
popz.v
; global.cam = camera_create_view(100, 50, 320, 240); show(camera_get_view_x(cam)), show(camera_get_view_width(cam))
push.i 240
conv.i.v
push.i 320
conv.i.v
push.i 50
conv.i.v
push.i 100
conv.i.v
call.i camera_create_view argc=4
pop.v.v $cam$ scope=global
push.g.v $cam$
call.i camera_get_view_x argc=1
call.i show_debug_message argc=1
popz.v
push.g.v $cam$
call.i camera_get_view_width argc=1
call.i show_debug_message argc=1
popz.v
; display_set_timing_method(0); show(display_get_timing_method())
push.i 0
conv.i.v
call.i display_set_timing_method argc=1
popz.v
call.i display_get_timing_method argc=0
call.i show_debug_message argc=1
popz.v
