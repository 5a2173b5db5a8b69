; if (!audio_is_playing(voice)) { show("stopped"); show(get_timer() - t0 < 2000000); game_end(); }
; else if (get_timer() - t0 >= 3000000) { show("still playing after 3 s"); game_end(); }
push.g.v $voice$
call.i audio_is_playing argc=1
conv.v.b
bt playing
push.s "stopped"
conv.s.v
call.i show_debug_message argc=1
popz.v
call.i get_timer argc=0
push.g.v $t0$
sub.v.v
push.d 2000000
set.d.v lt
conv.b.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
b done
playing: call.i get_timer argc=0
push.g.v $t0$
sub.v.v
push.d 3000000
set.d.v ge
bf done
push.s "still playing after 3 s"
conv.s.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
done: push.i 0
popz.i
