.builtin application_surface
.builtin alarm
; "exists " + string(surface_exists(application_surface))
push.s "exists "
conv.s.v
push.v $application_surface$
call.i surface_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; "resize " + string(surface_resize(application_surface, 200, 100))
push.s "resize "
conv.s.v
push.i 100
conv.i.v
push.i 200
conv.i.v
push.v $application_surface$
call.i surface_resize argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; alarm[0] = 2
push.i 2
conv.i.v
push.i 0
pop.v.v $alarm$ index
