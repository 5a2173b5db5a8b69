; global.w0 = display_get_gui_width()
call.i display_get_gui_width argc=0
pop.v.v $w0$ scope=global
; display_set_gui_size(640, 360); show(display_get_gui_width()), show(display_get_gui_height())
push.i 360
conv.i.v
push.i 640
conv.i.v
call.i display_set_gui_size argc=2
call.i show_debug_message argc=1
popz.v
call.i display_get_gui_width argc=0
call.i show_debug_message argc=1
popz.v
call.i display_get_gui_height argc=0
call.i show_debug_message argc=1
popz.v
; display_set_gui_maximise(2, 2); show(display_get_gui_width() == w0)
push.i 2
conv.i.v
push.i 2
conv.i.v
call.i display_set_gui_maximise argc=2
popz.v
call.i display_get_gui_width argc=0
push.v $w0$ scope=global
set.v.v eq
conv.b.v
call.i show_debug_message argc=1
popz.v
; application_surface_is_enabled() before, after enable(false) and after enable(true)
call.i application_surface_is_enabled argc=0
call.i show_debug_message argc=1
popz.v
push.i 0
conv.i.v
call.i application_surface_enable argc=1
popz.v
call.i application_surface_is_enabled argc=0
call.i show_debug_message argc=1
popz.v
push.i 1
conv.i.v
call.i application_surface_enable argc=1
popz.v
call.i application_surface_is_enabled argc=0
call.i show_debug_message argc=1
popz.v
; application_surface_draw_enable(true)
push.i 1
conv.i.v
call.i application_surface_draw_enable argc=1
popz.v
push.s "end"
conv.s.v
call.i show_debug_message argc=1
popz.v
