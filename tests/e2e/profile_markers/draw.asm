; draw_self(); draw_sprite(sprite_index, 0, x, y)
.builtin x
.builtin y
.builtin sprite_index
call.i draw_self argc=0
popz.v
push.v $y$
push.v $x$
push.i 0
conv.i.v
push.v $sprite_index$
call.i draw_sprite argc=4
popz.v
