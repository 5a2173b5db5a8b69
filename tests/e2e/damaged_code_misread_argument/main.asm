push.s "reached"
conv.s.v
call.i show_debug_message argc=1
popz.v
push.i 1
push.i 0
push.l 4097
push.i 0
bf j
push.i 7
j: call.i show_debug_message argc=1
popz.v
