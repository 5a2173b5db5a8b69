; if (qdg_player_restarted() != 0 && get_timer() - global.t0 >= 1000000) game_end();
call.i qdg_player_restarted argc=0
push.d 0
conv.d.v
set.v.v eq
bt end
call.i get_timer argc=0
push.g.v $t0$
sub.v.v
push.d 1000000
set.d.v ge
bf end
call.i game_end argc=0
popz.v
end: push.i 0
popz.i
