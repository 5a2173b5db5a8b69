; draw_surface(@check, 0, 0)
push.d 0
conv.d.v
push.d 0
conv.d.v
push.v $check$ scope=global
call.i draw_surface argc=3
popz.v
; draw_sprite(@spr, 0, 0, 8)
push.d 8
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.v $spr$ scope=global
call.i draw_sprite argc=4
popz.v
; draw_sprite(@spr, 1, 8, 8)
push.d 8
conv.d.v
push.d 8
conv.d.v
push.d 1
conv.d.v
push.v $spr$ scope=global
call.i draw_sprite argc=4
popz.v
; draw_background(@bg, 16, 8)
push.d 8
conv.d.v
push.d 16
conv.d.v
push.v $bg$ scope=global
call.i draw_background argc=3
popz.v
