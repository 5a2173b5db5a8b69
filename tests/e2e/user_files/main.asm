; sprite_add("me@example.com.png", ...) finds the file under its own name: its width is printed.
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
push.s "me@example.com.png"
conv.s.v
call.i sprite_add argc=6
call.i sprite_get_width argc=1
call.i show_debug_message argc=1
popz.v
; No folder "me" was made of it: the unpacked name is not there (-1).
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
push.s "me/example.com.png"
conv.s.v
call.i sprite_add argc=6
call.i show_debug_message argc=1
popz.v
