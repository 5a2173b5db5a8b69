; fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2), the constants integers converted to values
push.v $n$ scope=-13 id=0
push.i.e 2
conv.i.v
set.v.v lt
bf rec
push.v $n$ scope=-13 id=0
ret.v
rec: push.v $n$ scope=-13 id=0
push.i.e 1
conv.i.v
sub.v.v
call.i fib_i argc=1
push.v $n$ scope=-13 id=0
push.i 2
conv.i.v
sub.v.v
call.i fib_i argc=1
add.v.v
ret.v
