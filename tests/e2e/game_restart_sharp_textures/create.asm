; show_debug_message("game starts"); alarm[0] = 30
.builtin alarm
push.s "game starts"
conv.s.v
call.i show_debug_message argc=1
popz.v
push.i 30
conv.i.v
push.i 0
pop.v.v $alarm$ index
