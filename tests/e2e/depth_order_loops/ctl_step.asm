.builtin x
.builtin depth
; step 0: the orders after the Create events; then every item's depth -= x mod 3
push.v $t$ scope=global
push.d 0
set.d.v eq
bf s1
push.i -3
conv.i.v
push.s "made:"
conv.s.v
call.i show_order argc=2
popz.v
push.i 1
pushenv w0
b0: push.v $depth$
push.v $x$
push.d 3
mod.d.v
sub.v.v
pop.v.v $depth$
w0: popenv b0
b next
; step 1: the orders after the depth changes; then every item deactivated
s1: push.v $t$ scope=global
push.d 1
set.d.v eq
bf s2
push.i -3
conv.i.v
push.s "moved:"
conv.s.v
call.i show_order argc=2
popz.v
push.i 1
conv.i.v
call.i instance_deactivate_object argc=1
popz.v
b next
; step 2: only the controller is active; then every item activated again
s2: push.v $t$ scope=global
push.d 2
set.d.v eq
bf s3
push.i -3
conv.i.v
push.s "deactivated:"
conv.s.v
call.i show_order argc=2
popz.v
push.i 1
conv.i.v
call.i instance_activate_object argc=1
popz.v
b next
; step 3: the orders after reactivation; then the items at x mod 3 = 0 destroyed
s3: push.v $t$ scope=global
push.d 3
set.d.v eq
bf s4
push.i -3
conv.i.v
push.s "activated:"
conv.s.v
call.i show_order argc=2
popz.v
push.i 1
conv.i.v
push.s "object:"
conv.s.v
call.i show_order argc=2
popz.v
push.i 1
pushenv w3
b3: push.v $x$
push.d 3
mod.d.v
push.d 0
set.d.v eq
bf w3
call.i instance_destroy argc=0
popz.v
w3: popenv b3
b next
; step 4: the orders after the destroys; the end
s4: push.i -3
conv.i.v
push.s "destroyed:"
conv.s.v
call.i show_order argc=2
popz.v
push.i 1
conv.i.v
push.s "object:"
conv.s.v
call.i show_order argc=2
popz.v
call.i game_end argc=0
popz.v
next: push.v $t$ scope=global
push.d 1
add.d.v
pop.v.v $t$ scope=global
