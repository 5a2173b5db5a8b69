; sound_play(snd_tone); show(sound_isplaying(snd_tone))
push.d 0
conv.d.v
call.i sound_play argc=1
popz.v
push.d 0
conv.d.v
call.i sound_isplaying argc=1
call.i show_debug_message argc=1
popz.v
