; try { throw "dropped " + string(3) } catch (e) { } finally { }   the finally after the catch throws nothing again
b start
h1: b catch
h2: b fin
fin: popz.v
push.s "thrown again"
conv.s.v
ret.v
catch: popz.v
call.i @@try_unhook@@ argc=0
popz.v
call.i @@finish_catch@@ argc=0
popz.v
call.i @@finish_finally@@ argc=0
popz.v
push.s "finished"
conv.s.v
ret.v
start: push.i 8
conv.i.v
push.i 4
conv.i.v
call.i @@try_hook@@ argc=2
popz.v
push.s "dropped "
conv.s.v
push.d 3
conv.d.v
call.i string argc=1
add.v.v
call.i @@throw@@ argc=1
popz.v
push.d 0
conv.d.v
ret.v
