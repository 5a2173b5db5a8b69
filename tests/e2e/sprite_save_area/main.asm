; s = sprite_add of the PNG beside the game; saved as shots/copy.png in the save area.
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
push.s "shots/copy.png"
conv.s.v
push.d 0
conv.d.v
push.v $s$ scope=global
call.i sprite_save argc=3
popz.v
; t = sprite_add("shots/copy.png"): only the save area holds it.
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
push.s "shots/copy.png"
conv.s.v
call.i sprite_add argc=6
pop.v.v $t$ scope=global
push.v $t$ scope=global
call.i sprite_get_width argc=1
call.i show_debug_message argc=1
popz.v
push.v $t$ scope=global
call.i sprite_get_height argc=1
call.i show_debug_message argc=1
popz.v
; Out of the save area: the write is refused with a message, the read gives -1.
push.s "../escape.png"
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
push.s "../basn6a08.png"
conv.s.v
call.i sprite_add argc=6
pop.v.v $u$ scope=global
push.v $u$ scope=global
call.i show_debug_message argc=1
popz.v
