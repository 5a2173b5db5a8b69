; show("ids " + string(show_message_async("hello")) + " " + string(get_string_async("name?", "bob")));
; alarm[0] = 10
.builtin alarm
push.s "ids "
conv.s.v
push.s "hello"
conv.s.v
call.i show_message_async argc=1
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.s "bob"
conv.s.v
push.s "name?"
conv.s.v
call.i get_string_async argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 10
conv.i.v
push.i 0
pop.v.v $alarm$ index
