push.i 1
conv.i.v
push.i 0
conv.i.v
call.i sprite_get_uvs argc=2
call.i show_debug_message argc=1
popz.v
push.i -1
conv.i.v
push.i 0
conv.i.v
call.i sprite_get_uvs argc=2
call.i show_debug_message argc=1
popz.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i sprite_get_texture argc=2
call.i texture_exists argc=1
call.i show_debug_message argc=1
popz.v
push.i 10
conv.i.v
push.i 10
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i draw_sprite argc=4
popz.v
push.i 10
conv.i.v
push.i 10
conv.i.v
push.i 0
conv.i.v
push.i 5
conv.i.v
call.i draw_sprite argc=4
popz.v
push.s "done"
conv.s.v
call.i show_debug_message argc=1
popz.v
