; outer_i(a, b): three times r = sum3(b, a, 2), then r + the count (integer constants made values)
.locals 3
push.i.e 0
conv.i.v
pop.v.v $r$ scope=local
push.i.e 0
conv.i.v
pop.v.v $n$ scope=local
top: push.v $n$ scope=local
push.i.e 3
conv.i.v
set.v.v lt
bf end
push.i.e 2
conv.i.v
push.v $a$ scope=-13 id=0
push.v $b$ scope=-13 id=1
call.i sum3 argc=3
pop.v.v $r$ scope=local
push.v $n$ scope=local
push.i.e 1
conv.i.v
add.v.v
pop.v.v $n$ scope=local
b top
end: push.v $r$ scope=local
push.v $n$ scope=local
add.v.v
ret.v
