.builtin application_surface
; draw_set_colour(c_white); draw_set_alpha(0.5); draw_rectangle(0, 0, 15, 23, false)
push.i 16777215
conv.i.v
call.i draw_set_colour argc=1
popz.v
push.d 0.5
conv.d.v
call.i draw_set_alpha argc=1
popz.v
push.i 0
conv.i.v
push.i 23
conv.i.v
push.i 15
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i draw_rectangle argc=5
popz.v
; if (global.f == 1) show the surface's pixel at (4, 4) as it is being drawn
push.g.v $f$
push.i 1
conv.i.v
set.v.v eq
bf band
push.s "draw surface "
conv.s.v
push.i 4
conv.i.v
push.i 4
conv.i.v
push.v $application_surface$
call.i surface_getpixel_ext argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
band: push.i 0
popz.i
; draw_set_alpha(1); draw_set_colour(c_red); gpu_set_blendmode_ext(bm_dest_alpha, bm_inv_dest_alpha)
push.i 1
conv.i.v
call.i draw_set_alpha argc=1
popz.v
push.i 255
conv.i.v
call.i draw_set_colour argc=1
popz.v
push.i 8
conv.i.v
push.i 7
conv.i.v
call.i gpu_set_blendmode_ext argc=2
popz.v
; draw_rectangle(0, 0, 31, 7, false); gpu_set_blendmode(bm_normal)
push.i 0
conv.i.v
push.i 7
conv.i.v
push.i 31
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i draw_rectangle argc=5
popz.v
push.i 0
conv.i.v
call.i gpu_set_blendmode argc=1
popz.v
