.builtin x
; the next code the controller runs after its step event left an environment open: its own self
push.s "end step: self "
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
