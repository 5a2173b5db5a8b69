; s = sprite_add("basn6a08.png", 1, false, false, 0, 0); print its index, width, height and frames.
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
push.v $s$ scope=global
call.i show_debug_message argc=1
popz.v
push.v $s$ scope=global
call.i sprite_get_width argc=1
call.i show_debug_message argc=1
popz.v
push.v $s$ scope=global
call.i sprite_get_height argc=1
call.i show_debug_message argc=1
popz.v
push.v $s$ scope=global
call.i sprite_get_number argc=1
call.i show_debug_message argc=1
popz.v
; A file that is not there gives -1.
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
push.s "missing.png"
conv.s.v
call.i sprite_add argc=6
call.i show_debug_message argc=1
popz.v
