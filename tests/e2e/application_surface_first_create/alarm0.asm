.builtin application_surface
; "width " + string(surface_get_width(application_surface)), then the end of the game
push.s "width "
conv.s.v
push.v $application_surface$
call.i surface_get_width argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "still exists "
conv.s.v
push.v $application_surface$
call.i surface_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
