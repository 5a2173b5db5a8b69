; global.a = layer_create(-30, "A"); global.b = layer_create(-30, "B"); layer_create(20, "C");
; for (i = 0; i < 12; i++) instance_create_depth(i, 0, 0, oItem)
.locals 1
push.s "A"
conv.s.v
push.d -30
conv.d.v
call.i layer_create argc=2
pop.v.v $a$ scope=global
push.s "B"
conv.s.v
push.d -30
conv.d.v
call.i layer_create argc=2
pop.v.v $b$ scope=global
push.s "C"
conv.s.v
push.d 20
conv.d.v
call.i layer_create argc=2
popz.v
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
push.i 0
conv.i.v
push.v $i$ scope=local
call.i instance_create_depth argc=4
popz.v
push.v $i$ scope=local
push.d 1
add.d.v
pop.v.v $i$ scope=local
b top
end: push.d 0
conv.d.v
popz.v
