; if (n <= 0) throw "deep"; return thrower(n - 1)
push.v $n$ scope=-13 id=0
push.d 0
set.d.v le
bf rec
push.s "deep"
conv.s.v
call.i @@throw@@ argc=1
popz.v
rec: push.v $n$ scope=-13 id=0
push.d 1
sub.d.v
call.i thrower argc=1
ret.v
