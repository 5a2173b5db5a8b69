push.s "through callv"
conv.s.v
push.v $show_debug_message$ scope=global
dup.v 0
call.v argc=1
popz.v
push.d 2
conv.d.v
push.d 9
conv.d.v
push.v $max$ scope=global
dup.v 0
call.v argc=2
call.i show_debug_message argc=1
popz.v
