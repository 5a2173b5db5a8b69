.builtin object_index
; The handler sits at offset 4, right after the first branch.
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
call.i show_debug_message argc=1
popz.v
; what lay below the try is still there
call.i show_debug_message argc=1
popz.v
; self is the controller again (object 1), not the instance the with-environment visited
push.s "handler runs as object "
conv.s.v
push.v $object_index$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
b done
start: push.s "below the try"
conv.s.v
; try_hook(catch = 4, finally = -1)
push.i -1
conv.i.v
push.i 4
conv.i.v
call.i @@try_hook@@ argc=2
popz.v
push.s "typed above the try"
push.s "value above the try"
conv.s.v
; with (oItem): the first instance visited throws
push.i 0
pushenv wdone
wbody: push.s "in the with"
conv.s.v
push.s "typed in the with"
push.s "boom"
conv.s.v
call.i @@throw@@ argc=1
popz.v
popz.s
popz.v
wdone: popenv wbody
popz.v
popz.s
done: push.i 0
popz.i
