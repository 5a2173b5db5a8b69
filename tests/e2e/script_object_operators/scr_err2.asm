; mul mode 1, unset
b start
catch: pop.v.v $e$ scope=local
call.i @@try_unhook@@ argc=0
popz.v
call.i @@finish_catch@@ argc=0
popz.v
push.v $e$ scope=local
push.v $message$ scope=-9
ret.v
start: push.i -1
conv.i.v
push.i 4
conv.i.v
call.i @@try_hook@@ argc=2
popz.v
push.v $nothing$ scope=-14
push.d 1
conv.d.v
mul.v.v mode=1
popz.v
push.s "not thrown"
conv.s.v
ret.v
