; The first start restarts the game, the second ends it.
push.v $starts$ scope=global
push.i 1
set.i.v eq
bf last
call.i game_restart argc=0
popz.v
b done
last: call.i game_end argc=0
popz.v
done: push.i 0
conv.i.v
popz.v
