; deep(n) = n <= 0 ? 0 : deep(n - 1) + 1
push.v $n$ scope=-13 id=0
push.i.e 0
conv.i.v
set.v.v le
bf rec
push.i 0
conv.i.v
ret.v
rec: push.v $n$ scope=-13 id=0
push.i.e 1
conv.i.v
sub.v.v
call.i deep argc=1
push.i 1
conv.i.v
add.v.v
ret.v
