; scr_sub(10, 3): arguments are pushed last first
push.d 3
conv.d.v
push.d 10
conv.d.v
call.i scr_sub argc=2
call.i show_debug_message argc=1
popz.v
; scr_fact(10), 10 levels deep
push.d 10
conv.d.v
call.i scr_fact argc=1
call.i show_debug_message argc=1
popz.v
; scr_fact(18): the largest factorial below 2^53
push.d 18
conv.d.v
call.i scr_fact argc=1
call.i show_debug_message argc=1
popz.v
; scr_sum(1000) = 1000 + scr_sum(999) ...: 1,001 calls deep
push.d 1000
conv.d.v
call.i scr_sum argc=1
call.i show_debug_message argc=1
popz.v
; script_execute(scr_join, "a", "b", "c"): the first argument names the script by index
push.s "c"
conv.s.v
push.s "b"
conv.s.v
push.s "a"
conv.s.v
push.i 2
conv.i.v
call.i script_execute argc=4
call.i show_debug_message argc=1
popz.v
; scr_join(1, 2, 3) with numbers: text joins only strings, so the script works on strings here
push.s "z"
conv.s.v
push.s "y"
conv.s.v
push.s "x"
conv.s.v
call.i scr_join argc=3
call.i show_debug_message argc=1
popz.v
