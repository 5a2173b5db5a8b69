push.s "first"
conv.s.v
pop.v.v $a$ scope=local
push.d 2
conv.d.v
pop.v.v $b$ scope=local
push.v $a$ scope=local
call.i show_debug_message argc=1
popz.v
push.v $b$ scope=local
call.i show_debug_message argc=1
popz.v
