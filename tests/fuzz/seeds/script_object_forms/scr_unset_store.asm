; try { x = <unset> } catch (e) { return e.name + ": " + e.message }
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
add.v.v mode=1
push.v $e$ scope=local
push.v $message$ scope=-9
add.v.v mode=1
ret.v
start: push.i -1
conv.i.v
push.i 4
conv.i.v
call.i @@try_hook@@ argc=2
popz.v
pop.v.u $x$ scope=global
push.s "not thrown"
conv.s.v
ret.v
