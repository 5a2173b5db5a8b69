push.s "sprite.png"
conv.s.v
push.i 0
conv.i.v
call.i sprite_save_strip argc=2
popz.v
