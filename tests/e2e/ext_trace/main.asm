; show("add " + string(echo_add(2, 10)))
push.s "add "
conv.s.v
push.i 10
conv.i.v
push.i 2
conv.i.v
call.i echo_add argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; d = external_define("dll_echo.so", "add_reals", dll_cdecl, ty_real, 2, ty_real, ty_real)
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
push.s "add_reals"
conv.s.v
push.s "dll_echo.so"
conv.s.v
call.i external_define argc=7
pop.v.v $d$ scope=global
; show("defined " + string(d >= 0))
push.s "defined "
conv.s.v
push.v $d$ scope=global
push.i 0
set.i.v ge
conv.b.v
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; show("call " + string(external_call(d, 1, 2)))
push.s "call "
conv.s.v
push.i 2
conv.i.v
push.i 1
conv.i.v
push.v $d$ scope=global
call.i external_call argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
