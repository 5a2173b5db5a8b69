; The handler sits at offset 4, right after the first branch.
b first
catch: pop.v.v $e$ scope=local
call.i @@try_unhook@@ argc=0
popz.v
call.i @@finish_catch@@ argc=0
popz.v
; on into the try again
start: push.i -1
conv.i.v
push.i 4
conv.i.v
call.i @@try_hook@@ argc=2
popz.v
push.s "boom"
conv.s.v
call.i @@throw@@ argc=1
popz.v
first: push.s "throwing"
conv.s.v
call.i show_debug_message argc=1
popz.v
b start
