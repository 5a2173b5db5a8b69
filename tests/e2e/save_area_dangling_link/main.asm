; s = sprite_add of the PNG beside the game
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.s "basn6a08.png"
conv.s.v
call.i sprite_add argc=6
pop.v.v $s$ scope=global
; through the dangling link out of the area, and through a linked folder out of it: refused
push.s "dangle"
conv.s.v
push.d 0
conv.d.v
push.v $s$ scope=global
call.i sprite_save argc=3
popz.v
push.s "deeper/up/escape.png"
conv.s.v
push.d 0
conv.d.v
push.v $s$ scope=global
call.i sprite_save argc=3
popz.v
; nothing was made beside the game: sprite_add of those names finds nothing
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.s "outside.png"
conv.s.v
call.i sprite_add argc=6
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.s "escape.png"
conv.s.v
call.i sprite_add argc=6
call.i show_debug_message argc=1
popz.v
; the dangling link inside the area is followed: made.png is written and reads back
push.s "inner"
conv.s.v
push.d 0
conv.d.v
push.v $s$ scope=global
call.i sprite_save argc=3
popz.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.s "made.png"
conv.s.v
call.i sprite_add argc=6
call.i sprite_get_width argc=1
call.i show_debug_message argc=1
popz.v
