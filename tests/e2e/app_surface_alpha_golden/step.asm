.builtin application_surface
; global.f += 1
push.g.v $f$
push.i 1
conv.i.v
add.v.v
pop.v.v $f$ scope=global
; if (global.f == 2) show the surface's pixels the first frame left at (4, 4), (20, 4) and (4, 12), and the
; window's at (4, 4)
push.g.v $f$
push.i 2
conv.i.v
set.v.v eq
bf reads
push.s "step surface "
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
push.s "step surface right "
conv.s.v
push.i 4
conv.i.v
push.i 20
conv.i.v
push.v $application_surface$
call.i surface_getpixel_ext argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "step surface lower "
conv.s.v
push.i 12
conv.i.v
push.i 4
conv.i.v
push.v $application_surface$
call.i surface_getpixel_ext argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "step window "
conv.s.v
push.i 4
conv.i.v
push.i 4
conv.i.v
call.i draw_getpixel_ext argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
reads: push.i 0
popz.i
; if (global.f == 3) game_end()
push.g.v $f$
push.i 3
conv.i.v
set.v.v eq
bf end
call.i game_end argc=0
popz.v
end: push.i 0
popz.i
