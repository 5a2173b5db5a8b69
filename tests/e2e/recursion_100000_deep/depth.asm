; depth(n) = n == 0 ? 0 : 1 + depth(n - 1)
push.v $n$ scope=-13 id=0
push.d 0
set.d.v eq
bf rec
push.d 0
conv.d.v
ret.v
rec: push.d 1
conv.d.v
push.v $n$ scope=-13 id=0
push.d 1
sub.d.v
call.i depth argc=1
add.v.v
ret.v
