; try { new Array(4294967295) } catch (e) { return e.name + ": " + e.message }   (the handler at offset 4)
b start
catch: pop.v.v $e$ scope=local
call.i @@try_unhook@@ argc=0
popz.v
call.i @@finish_catch@@ argc=0
popz.v
push.v $e$ scope=local
push.v $name$ scope=-9
push.s ": "
conv.s.v
add.v.v
push.v $e$ scope=local
push.v $message$ scope=-9
add.v.v
ret.v
start: push.i -1
conv.i.v
push.i 4
conv.i.v
call.i @@try_hook@@ argc=2
popz.v
push.d 4294967295
conv.d.v
push.v $Array$ scope=global
call.i @@new@@ argc=2
popz.v
push.s "not thrown"
conv.s.v
ret.v
