; global.f += 1
push.g.v $f$
push.i 1
conv.i.v
add.v.v
pop.v.v $f$ scope=global
; if (global.f == 4) { show("step " + string(draw_getpixel(5, 5))); game_end(); }
push.g.v $f$
push.i 4
conv.i.v
set.v.v eq
bf end
push.s "step "
conv.s.v
push.i 5
conv.i.v
push.i 5
conv.i.v
call.i draw_getpixel argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
end: push.i 0
popz.i
