; show_debug_message("before"); action_another_room(99); show_debug_message("after")
push.s "before"
conv.s.v
call.i show_debug_message argc=1
popz.v
push.i 99
conv.i.v
call.i action_another_room argc=1
popz.v
push.s "after"
conv.s.v
call.i show_debug_message argc=1
popz.v
