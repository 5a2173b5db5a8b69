; return n <= 1 ? 1 : n * scr_fact(n - 1)
.args 1
push.v $a$ scope=-13 id=0
push.d 1
conv.d.v
set.v.v le
bf recurse
push.d 1
conv.d.v
ret.v
recurse:
push.v $a$ scope=-13 id=0
push.v $a$ scope=-13 id=0
push.d 1
conv.d.v
sub.v.v
call.i scr_fact argc=1
mul.v.v
ret.v
