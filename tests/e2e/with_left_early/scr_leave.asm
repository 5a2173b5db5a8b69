.builtin x
; with (oItem) if (x == 20) exit;   as the compiler writes it: the environment left first
push.i 0
pushenv done
body: push.v $x$
push.d 20
set.d.v eq
bf done
popenv leave
exit.i
done: popenv body
push.d -1
conv.d.v
ret.v
