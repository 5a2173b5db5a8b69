; sum_to(n): s = 0; for (i = 1; i <= n; i++) s += fib(i % 10); return s
.locals 2
push.d 0
conv.d.v
pop.v.v $s$ scope=local
push.d 1
conv.d.v
pop.v.v $i$ scope=local
top: push.v $i$ scope=local
push.v $n$ scope=-13 id=0
set.v.v le
bf end
push.v $s$ scope=local
push.v $i$ scope=local
push.d 10
mod.d.v
call.i fib argc=1
add.v.v
pop.v.v $s$ scope=local
push.v $i$ scope=local
push.d 1
add.d.v
pop.v.v $i$ scope=local
b top
end: push.v $s$ scope=local
ret.v
