; "draw view " + string(view_current); the second draw ends the game
.builtin view_current
push.s "draw view "
conv.s.v
push.v $view_current$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.g.v $draws$
push.i 1
conv.i.v
add.v.v
pop.v.v $draws$ scope=global
push.g.v $draws$
push.i 2
conv.i.v
set.v.v eq
bf done
call.i game_end argc=0
popz.v
done:
