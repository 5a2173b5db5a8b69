.builtin x
.builtin y
.builtin direction
; x and y as placed
push.v $x$
call.i string argc=1
call.i show_debug_message argc=1
popz.v
push.v $y$
call.i string argc=1
call.i show_debug_message argc=1
popz.v
; x = x + 5; y = y + step, step an instance variable
push.v $x$
push.d 5
conv.d.v
add.v.v
pop.v.v $x$
push.d 2.25
conv.d.v
pop.v.v $step$
push.v $y$
push.v $step$
add.v.v
pop.v.v $y$
push.v $x$
call.i string argc=1
call.i show_debug_message argc=1
popz.v
push.v $y$
call.i string argc=1
call.i show_debug_message argc=1
popz.v
; x = x + 0.1 keeps a float's width: not equal to 21.1
push.v $x$
push.d 0.1
conv.d.v
add.v.v
pop.v.v $x$
push.v $x$
push.d 21.1
conv.d.v
set.v.v eq
conv.b.v
call.i string argc=1
call.i show_debug_message argc=1
popz.v
; direction = 450 wraps
push.i 450
conv.i.v
pop.v.v $direction$
push.v $direction$
call.i string argc=1
call.i show_debug_message argc=1
popz.v
