.builtin x
; with (oPair) { "held " + string(x); return x; }   (two instances: the record keeps the second pending)
push.i 1
pushenv done
body: push.s "held "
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
