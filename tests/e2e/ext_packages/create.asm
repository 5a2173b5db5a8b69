.builtin alarm
; show("init count " + string(echo_init_count()))
push.s "init count "
conv.s.v
call.i echo_init_count argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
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
; show("show " + echo_show("hi", 0.5))
push.s "show "
conv.s.v
push.d 0.5
conv.d.v
push.s "hi"
conv.s.v
call.i echo_show argc=2
add.v.v
call.i show_debug_message argc=1
popz.v
; show("wrong count " + string(echo_add(2)))
push.s "wrong count "
conv.s.v
push.i 2
conv.i.v
call.i echo_add argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; show("external " + external_call(external_define("dll_echo.so", "mix_ss_s", dll_cdecl, ty_string, 2, ty_string, ty_string), "ab", "cd"))
push.s "external "
conv.s.v
push.s "cd"
conv.s.v
push.s "ab"
conv.s.v
push.i 1
conv.i.v
push.i 1
conv.i.v
push.i 2
conv.i.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.s "mix_ss_s"
conv.s.v
push.s "dll_echo.so"
conv.s.v
call.i external_define argc=7
call.i external_call argc=3
add.v.v
call.i show_debug_message argc=1
popz.v
; show("reals " + string(external_call(external_define("dll_echo.so", "mix_rr_r", dll_cdecl, ty_real, 2, ty_real, ty_real), 2, 3)))
push.s "reals "
conv.s.v
push.d 3
conv.d.v
push.d 2
conv.d.v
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
call.i external_call argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; show("refused " + string(external_define0("../dll_echo.so", "mix__r", ty_real)))
push.s "refused "
conv.s.v
push.i 0
conv.i.v
push.s "mix__r"
conv.s.v
push.s "../dll_echo.so"
conv.s.v
call.i external_define0 argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; echo_post(70, 12.5); show("posted")
push.d 12.5
conv.d.v
push.i 70
conv.i.v
call.i echo_post argc=2
popz.v
push.s "posted"
conv.s.v
call.i show_debug_message argc=1
popz.v
; alarm[0] = 3
push.i 3
conv.i.v
push.i 0
pop.v.v $alarm$ index
