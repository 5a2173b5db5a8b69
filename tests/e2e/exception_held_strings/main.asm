; The handler sits at offset 4, right after the first branch.
b start
catch: pop.v.v $e$ scope=local
call.i @@try_unhook@@ argc=0
popz.v
call.i @@finish_catch@@ argc=0
popz.v
push.s "caught: "
conv.s.v
push.v $e$ scope=local
add.v.v
call.i show_debug_message argc=1
popz.v
; what lay on the stack below the try is still there
call.i show_debug_message argc=1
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
; above the try: a typed string, a string value, a number, all dropped by the catch
push.s "typed above the try"
push.s "value above the try"
conv.s.v
push.d 2.5
push.i 7
call.i scr_middle argc=0
; (not reached: scr_middle throws)
popz.v
popz.i
popz.d
call.i show_debug_message argc=1
popz.v
popz.s
done: push.v $e$ scope=local
call.i show_debug_message argc=1
popz.v
push.s "after"
conv.s.v
call.i show_debug_message argc=1
popz.v
