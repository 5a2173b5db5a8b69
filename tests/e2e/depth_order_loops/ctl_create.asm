; global.t = 0; for (i = 0; i < 12; i++) instance_create(i, 0, oItem)
.locals 1
push.d 0
conv.d.v
pop.v.v $t$ scope=global
push.d 0
conv.d.v
pop.v.v $i$ scope=local
top: push.v $i$ scope=local
push.d 12
set.d.v lt
bf end
push.i 1
conv.i.v
push.i 0
conv.i.v
push.v $i$ scope=local
call.i instance_create argc=3
popz.v
push.v $i$ scope=local
push.d 1
add.d.v
pop.v.v $i$ scope=local
b top
end: push.d 0
conv.d.v
popz.v
