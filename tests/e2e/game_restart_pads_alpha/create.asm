; global.starts += 1; show("start " + string(global.starts) + " alpha " + string(draw_get_alpha()));
; (async_load outside an asynchronous event: -1) draw_set_alpha(0.5); alarm[0] = 4
.builtin alarm
.builtin async_load
push.v $starts$ scope=global
push.i 1
conv.i.v
add.v.v
pop.v.v $starts$ scope=global
push.s "start "
conv.s.v
push.v $starts$ scope=global
call.i string argc=1
add.v.v
push.s " alpha "
conv.s.v
add.v.v
call.i draw_get_alpha argc=0
call.i string argc=1
add.v.v
push.s " async_load "
conv.s.v
add.v.v
push.v $async_load$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 0.5
conv.d.v
call.i draw_set_alpha argc=1
popz.v
push.i 4
conv.i.v
push.i 0
pop.v.v $alarm$ index
