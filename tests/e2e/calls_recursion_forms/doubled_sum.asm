; x = n * 2; if (n <= 0) return x; return doubled_sum(n - 1) + x  (= n * (n + 1))
.locals 1
push.v $n$ scope=-13 id=0
push.d 2
mul.d.v
pop.v.v $x$ scope=local
push.v $n$ scope=-13 id=0
push.d 0
set.d.v le
bf rec
push.v $x$ scope=local
ret.v
rec: push.v $n$ scope=-13 id=0
push.d 1
sub.d.v
call.i doubled_sum argc=1
push.v $x$ scope=local
add.v.v
ret.v
