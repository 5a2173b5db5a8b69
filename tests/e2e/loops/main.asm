; var sum = 0; for (var i = 0; i < 20000; i++) sum += i;
push.d 0
conv.d.v
pop.v.v $sum$ scope=local
push.d 0
conv.d.v
pop.v.v $i$ scope=local
test:
push.v $i$ scope=local
push.d 20000
conv.d.v
set.v.v lt
bf done
push.v $sum$ scope=local
push.v $i$ scope=local
add.v.v
pop.v.v $sum$ scope=local
push.v $i$ scope=local
push.d 1
conv.d.v
add.v.v
pop.v.v $i$ scope=local
b test
done:
push.v $sum$ scope=local
call.i show_debug_message argc=1
popz.v
push.v $i$ scope=local
call.i show_debug_message argc=1
popz.v
; nested: for (j = 0; j < 150; j++) for (k = 0; k < 150; k++) count++  (22,500 passes)
push.i 0
conv.i.v
pop.v.v $count$ scope=local
push.i 0
conv.i.v
pop.v.v $j$ scope=local
outer:
push.v $j$ scope=local
push.i 150
conv.i.v
set.v.v lt
bf finished
push.i 0
conv.i.v
pop.v.v $k$ scope=local
inner:
push.v $k$ scope=local
push.i 150
conv.i.v
set.v.v lt
bf next
push.v $count$ scope=local
push.i 1
conv.i.v
add.v.v
pop.v.v $count$ scope=local
push.v $k$ scope=local
push.i 1
conv.i.v
add.v.v
pop.v.v $k$ scope=local
b inner
next:
push.v $j$ scope=local
push.i 1
conv.i.v
add.v.v
pop.v.v $j$ scope=local
b outer
finished:
push.v $count$ scope=local
call.i show_debug_message argc=1
popz.v
