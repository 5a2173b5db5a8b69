push.d 20
conv.d.v
call.i fib argc=1
call.i show_debug_message argc=1
popz.v
push.d 1000
conv.d.v
call.i sum_to argc=1
call.i show_debug_message argc=1
popz.v
; script_execute(fib, 15): the script's index as argument 0
push.d 15
conv.d.v
push.i 0
conv.i.v
call.i script_execute argc=2
call.i show_debug_message argc=1
popz.v
