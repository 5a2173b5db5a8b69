push.s "counting"
conv.s.v
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
pop.v.v $n$ scope=global
again: push.v $n$ scope=global
push.d 1
add.d.v
pop.v.v $n$ scope=global
push.v $n$ scope=global
push.d -1
set.d.v ne
bt again
