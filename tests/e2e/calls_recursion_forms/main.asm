; The handler sits at offset 4, right after the first branch.
b start
catch: pop.v.v $e$ scope=local
call.i @@try_unhook@@ argc=0
popz.v
call.i @@finish_catch@@ argc=0
popz.v
push.s "caught: "
conv.s.v
push.v $e$ scope=local
add.v.v
call.i show_debug_message argc=1
popz.v
b done
start: push.i.e 20
conv.i.v
call.i fib_i argc=1
call.i show_debug_message argc=1
popz.v
push.d 15
conv.d.v
call.i fib_v argc=1
call.i show_debug_message argc=1
popz.v
push.d 10
conv.d.v
call.i doubled_sum argc=1
call.i show_debug_message argc=1
popz.v
push.s "hello"
conv.s.v
call.i echo argc=1
call.i show_debug_message argc=1
popz.v
; try_hook(catch = 4, finally = -1)
push.i -1
conv.i.v
push.i 4
conv.i.v
call.i @@try_hook@@ argc=2
popz.v
push.d 30
conv.d.v
call.i thrower argc=1
call.i show_debug_message argc=1
popz.v
done: push.i.e 10
conv.i.v
call.i fib_i argc=1
call.i show_debug_message argc=1
popz.v
