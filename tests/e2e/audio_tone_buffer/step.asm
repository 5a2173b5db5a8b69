; if (get_timer() - global.t0 >= 1500000) { show(audio_is_playing(voice)); game_end(); }
call.i get_timer argc=0
push.g.v $t0$
sub.v.v
push.d 1500000
set.d.v ge
bf end
push.g.v $voice$
call.i audio_is_playing argc=1
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
end: push.i 0
popz.i
