; try { throw "boom " + string(1) } catch (e) { global.kept = e }   (the handler at offset 4)
b start
catch: pop.v.v $e$ scope=local
call.i @@try_unhook@@ argc=0
popz.v
call.i @@finish_catch@@ argc=0
popz.v
push.v $e$ scope=local
pop.v.v $kept$ scope=global
push.d 0
conv.d.v
ret.v
start: push.i -1
conv.i.v
push.i 4
conv.i.v
call.i @@try_hook@@ argc=2
popz.v
push.s "boom "
conv.s.v
push.d 1
conv.d.v
call.i string argc=1
add.v.v
call.i @@throw@@ argc=1
popz.v
push.d 0
conv.d.v
ret.v
