; show_order(label, target): label, then " x:depth" of every instance `with (target)` visits
.builtin x
.builtin depth
push.v $label$ scope=-13 id=0
pop.v.v $s$ scope=global
push.v $target$ scope=-13 id=1
conv.v.i
pushenv done
body: push.v $s$ scope=global
push.s " "
conv.s.v
add.v.v
push.v $x$
call.i string argc=1
add.v.v
push.s ":"
conv.s.v
add.v.v
push.v $depth$
call.i string argc=1
add.v.v
pop.v.v $s$ scope=global
done: popenv body
push.v $s$ scope=global
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
ret.v
