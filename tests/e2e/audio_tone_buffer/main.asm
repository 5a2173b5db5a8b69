; buf = buffer_create(8820, buffer_fixed, 2): 4,410 frames of 16-bit mono at 44,100 Hz, 44 whole periods of
; 440 Hz, so the loop has no seam
.locals 1
push.d 2
conv.d.v
push.d 0
conv.d.v
push.d 8820
conv.d.v
call.i buffer_create argc=3
pop.v.v $buf$ scope=global
; for (i = 0; i < 4410; i++) buffer_write(buf, buffer_s16, round(8000 * sin(i * 2 * pi * 440 / 44100)))
push.d 0
conv.d.v
pop.v.v $i$ scope=local
top: push.v $i$ scope=local
push.d 4410
set.d.v lt
bf made
push.v $i$ scope=local
push.d 0.06268937721449021
mul.d.v
call.i sin argc=1
push.d 8000
mul.d.v
call.i round argc=1
push.d 4
conv.d.v
push.g.v $buf$
call.i buffer_write argc=3
popz.v
push.v $i$ scope=local
push.d 1
add.d.v
pop.v.v $i$ scope=local
b top
; snd = audio_create_buffer_sound(buf, buffer_s16, 44100, 0, 8820, audio_mono)
made: push.d 0
conv.d.v
push.d 8820
conv.d.v
push.d 0
conv.d.v
push.d 44100
conv.d.v
push.d 4
conv.d.v
push.g.v $buf$
call.i audio_create_buffer_sound argc=6
pop.v.v $snd$ scope=global
push.g.v $snd$
call.i show_debug_message argc=1
popz.v
; voice = audio_play_sound(snd, 1, true)
push.d 1
conv.d.v
push.d 1
conv.d.v
push.g.v $snd$
call.i audio_play_sound argc=3
pop.v.v $voice$ scope=global
push.g.v $voice$
call.i show_debug_message argc=1
popz.v
push.g.v $voice$
call.i audio_is_playing argc=1
call.i show_debug_message argc=1
popz.v
call.i get_timer argc=0
pop.v.v $t0$ scope=global
