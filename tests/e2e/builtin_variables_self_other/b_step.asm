.builtin x
.builtin id
; inside with (oA) self is the visited instance, other this one
push.i 0
pushenv with_end
body: push.v $x$
call.i string argc=1
call.i show_debug_message argc=1
popz.v
push.v $x$ scope=other
call.i string argc=1
call.i show_debug_message argc=1
popz.v
with_end: popenv body
; id is read-only
push.i 7
conv.i.v
pop.v.v $id$
push.s "not reached"
conv.s.v
call.i show_debug_message argc=1
popz.v
