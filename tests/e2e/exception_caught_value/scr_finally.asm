; try { try { throw "again " + string(2) } finally { } } catch (e) { return e }   (catch at 4, finally at 8)
b start
h1: b catch
h2: b fin
fin: popz.v
call.i @@try_unhook@@ argc=0
popz.v
call.i @@finish_finally@@ argc=0
popz.v
push.d 0
conv.d.v
ret.v
catch: pop.v.v $e$ scope=local
call.i @@try_unhook@@ argc=0
popz.v
call.i @@finish_catch@@ argc=0
popz.v
push.v $e$ scope=local
ret.v
start: push.i -1
conv.i.v
push.i 4
conv.i.v
call.i @@try_hook@@ argc=2
popz.v
push.i 8
conv.i.v
push.i -1
conv.i.v
call.i @@try_hook@@ argc=2
popz.v
push.s "again "
conv.s.v
push.d 2
conv.d.v
call.i string argc=1
add.v.v
call.i @@throw@@ argc=1
popz.v
push.d 0
conv.d.v
ret.v
