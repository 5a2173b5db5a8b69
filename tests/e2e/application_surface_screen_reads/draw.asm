; draw_clear(global.f * 255)
push.g.v $f$
push.i 255
conv.i.v
mul.v.v
call.i draw_clear argc=1
popz.v
