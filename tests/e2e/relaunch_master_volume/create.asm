; if (qdg_player_restarted() == 0) { sound_global_volume(0.2); show("volume 0.2"); game_end(); }
call.i qdg_player_restarted argc=0
push.d 0
conv.d.v
set.v.v eq
bf relaunched
push.d 0.2
conv.d.v
call.i sound_global_volume argc=1
popz.v
push.s "volume 0.2"
conv.s.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
exit.i
; else { global.t0 = get_timer(); sound_loop(sound_add("tone.wav", 0, 1)); show("tone"); }
relaunched: call.i get_timer argc=0
pop.v.v $t0$ scope=global
push.d 1
conv.d.v
push.d 0
conv.d.v
push.s "tone.wav"
conv.s.v
call.i sound_add argc=3
call.i sound_loop argc=1
popz.v
push.s "tone"
conv.s.v
call.i show_debug_message argc=1
popz.v
