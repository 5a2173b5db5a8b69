; try { new 5 } catch (e) { return e.message }   (the handler at offset 4)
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
push.d 5
conv.d.v
call.i @@new@@ argc=1
popz.v
push.s "not thrown"
conv.s.v
ret.v
