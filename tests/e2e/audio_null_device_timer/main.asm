; global.voice = audio_play_sound(snd_tone, 1, false); show(audio_is_playing(global.voice)); global.t0 = get_timer()
push.d 0
conv.d.v
push.d 1
conv.d.v
push.d 0
conv.d.v
call.i audio_play_sound argc=3
pop.v.v $voice$ scope=global
push.g.v $voice$
call.i audio_is_playing argc=1
call.i show_debug_message argc=1
popz.v
call.i get_timer argc=0
pop.v.v $t0$ scope=global
