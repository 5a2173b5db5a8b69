; if (!sound_isplaying(snd_tone)) { show("played"); game_end(); }
push.d 0
conv.d.v
call.i sound_isplaying argc=1
push.d 0
set.d.v eq
bf end
push.s "played"
conv.s.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
end: push.i 0
popz.i
