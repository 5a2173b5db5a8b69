; try { show_debug_message(thrower) } catch (e) { return "caught " + e }   (the handler at offset 4)
b start
catch: pop.v.v $e$ scope=local
call.i @@try_unhook@@ argc=0
popz.v
call.i @@finish_catch@@ argc=0
popz.v
push.s "caught "
conv.s.v
push.v $e$ scope=local
add.v.v
ret.v
start: push.i -1
conv.i.v
push.i 4
conv.i.v
call.i @@try_hook@@ argc=2
popz.v
push.v $thrower$ scope=global
call.i show_debug_message argc=1
popz.v
push.s "not thrown"
conv.s.v
ret.v
