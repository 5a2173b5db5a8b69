; show; layer_depth(global.b, -40); layer_depth(global.a, 0); with (oItem) depth += 5; show; game_end()
.builtin depth
push.s "made:"
conv.s.v
call.i show_layers argc=1
popz.v
push.d -40
conv.d.v
push.v $b$ scope=global
call.i layer_depth argc=2
popz.v
push.d 0
conv.d.v
push.v $a$ scope=global
call.i layer_depth argc=2
popz.v
push.i 1
pushenv w
body: push.v $depth$
push.d 5
add.d.v
pop.v.v $depth$
w: popenv body
push.s "moved:"
conv.s.v
call.i show_layers argc=1
popz.v
call.i game_end argc=0
popz.v
