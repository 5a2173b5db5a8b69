.builtin x
; with (oItem) { if (x == 20) { show other.x; "held " + string(x); return x; } } return -1   (three instances: a list record)
push.i 0
pushenv done
body: push.v $x$
push.d 20
set.d.v eq
bf done
push.s "find: other "
conv.s.v
push.v $x$ scope=other
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "held "
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
push.v $x$
ret.v
done: popenv body
push.d -1
conv.d.v
ret.v
