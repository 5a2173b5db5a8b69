; fib(n), the constants doubles converted to values
push.v $n$ scope=-13 id=0
push.d 2
conv.d.v
set.v.v lt
bf rec
push.v $n$ scope=-13 id=0
ret.v
rec: push.v $n$ scope=-13 id=0
push.d 1
conv.d.v
sub.v.v
call.i fib_v argc=1
push.v $n$ scope=-13 id=0
push.d 2
conv.d.v
sub.v.v
call.i fib_v argc=1
add.v.v
ret.v
