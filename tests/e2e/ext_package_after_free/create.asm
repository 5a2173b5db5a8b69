.builtin alarm
; global.starts += 1
push.v $starts$ scope=global
push.i 1
conv.i.v
add.v.v
pop.v.v $starts$ scope=global
; show("init " + string(echo_init_count()) + " final " + string(echo_final_count()))
push.s "init "
conv.s.v
call.i echo_init_count argc=0
call.i string argc=1
add.v.v
push.s " final "
conv.s.v
add.v.v
call.i echo_final_count argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; global.d = external_define("dll_echo.so", "mix_rr_r", dll_cdecl, ty_real, 2, ty_real, ty_real)
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 2
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.s "mix_rr_r"
conv.s.v
push.s "dll_echo.so"
conv.s.v
call.i external_define argc=7
pop.v.v $d$ scope=global
; show("script " + string(external_call(global.d, 2, 3)))
push.s "script "
conv.s.v
push.d 3
conv.d.v
push.d 2
conv.d.v
push.v $d$ scope=global
call.i external_call argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; external_free("dll_echo.so")
push.s "dll_echo.so"
conv.s.v
call.i external_free argc=1
popz.v
; show("after free: add " + string(echo_add(2, 10)) + " script " + string(external_call(global.d, 2, 3)))
push.s "after free: add "
conv.s.v
push.i 10
conv.i.v
push.i 2
conv.i.v
call.i echo_add argc=2
call.i string argc=1
add.v.v
push.s " script "
conv.s.v
add.v.v
push.d 3
conv.d.v
push.d 2
conv.d.v
push.v $d$ scope=global
call.i external_call argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; alarm[0] = 2
push.i 2
conv.i.v
push.i 0
pop.v.v $alarm$ index
