; draw_surface(@check, 0, 0)
push.d 0
conv.d.v
push.d 0
conv.d.v
push.v $check$ scope=global
call.i draw_surface argc=3
popz.v
; draw_sprite(@gif, 0, 0, 16)
push.d 16
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.v $gif$ scope=global
call.i draw_sprite argc=4
popz.v
; draw_sprite(@jpg, 0, 16, 16)
push.d 16
conv.d.v
push.d 16
conv.d.v
push.d 0
conv.d.v
push.v $jpg$ scope=global
call.i draw_sprite argc=4
popz.v
; draw_background(@bg, 32, 16)
push.d 16
conv.d.v
push.d 32
conv.d.v
push.v $bg$ scope=global
call.i draw_background argc=3
popz.v
