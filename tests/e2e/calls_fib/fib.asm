; fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2)
push.v $n$ scope=-13 id=0
push.d 2
set.d.v lt
bf rec
push.v $n$ scope=-13 id=0
ret.v
rec: push.v $n$ scope=-13 id=0
push.d 1
sub.d.v
call.i fib argc=1
push.v $n$ scope=-13 id=0
push.d 2
sub.d.v
call.i fib argc=1
add.v.v
ret.v
