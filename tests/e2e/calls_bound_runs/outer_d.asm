; outer_d(a, b): three times r = sum3(b, a, 2), then r + the count (double constants, .d.v operators)
.locals 3
push.d 0
conv.d.v
pop.v.v $r$ scope=local
push.d 0
conv.d.v
pop.v.v $n$ scope=local
top: push.v $n$ scope=local
push.d 3
set.d.v lt
bf end
push.d 2
conv.d.v
push.v $a$ scope=-13 id=0
push.v $b$ scope=-13 id=1
call.i sum3 argc=3
pop.v.v $r$ scope=local
push.v $n$ scope=local
push.d 1
add.d.v
pop.v.v $n$ scope=local
b top
end: push.v $r$ scope=local
push.v $n$ scope=local
add.v.v
ret.v
