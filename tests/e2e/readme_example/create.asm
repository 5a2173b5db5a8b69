; steps = 0
push.i 0
conv.i.v
pop.v.v $steps$
; audio_play_sound(snd_beep, 1, false): the last argument is pushed first
push.b false
conv.b.v
push.i 1
conv.i.v
push.i 0
conv.i.v
call.i audio_play_sound argc=3
popz.v
