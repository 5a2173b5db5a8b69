; with (oItem) with (all) { "held " + string(x); exit; }
push.i 0
pushenv d1
b1: push.i -3
pushenv d2
b2: push.s "held "
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
exit.i
d2: popenv b2
d1: popenv b1
push.d -1
conv.d.v
ret.v
