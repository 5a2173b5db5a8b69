; return n == 0 ? 0 : n + scr_sum(n - 1)
.args 1
push.v $a$ scope=-13 id=0
push.d 0
conv.d.v
set.v.v eq
bf more
push.d 0
conv.d.v
ret.v
more:
push.v $a$ scope=-13 id=0
push.v $a$ scope=-13 id=0
push.d 1
conv.d.v
sub.v.v
call.i scr_sum argc=1
add.v.v
ret.v
