; for (i = 0; i < 12; i++) instance_create_depth(i, 0, floor(i * -0.5), oItem)
.locals 1
push.d 0
conv.d.v
pop.v.v $i$ scope=local
top: push.v $i$ scope=local
push.d 12
set.d.v lt
bf end
push.i 1
conv.i.v
push.v $i$ scope=local
push.d -0.5
mul.d.v
call.i floor argc=1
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
; then one deeper than all (100), one shallower than all (-50) and one between (-2.5)
end: push.i 1
conv.i.v
push.d 100
conv.d.v
push.i 0
conv.i.v
push.i 20
conv.i.v
call.i instance_create_depth argc=4
popz.v
push.i 1
conv.i.v
push.d -50
conv.d.v
push.i 0
conv.i.v
push.i 21
conv.i.v
call.i instance_create_depth argc=4
popz.v
push.i 1
conv.i.v
push.d -2.5
conv.d.v
push.i 0
conv.i.v
push.i 22
conv.i.v
call.i instance_create_depth argc=4
popz.v
push.i -3
conv.i.v
push.s "made:"
conv.s.v
call.i show_order argc=2
popz.v
call.i game_end argc=0
popz.v
