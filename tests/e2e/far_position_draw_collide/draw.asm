; the drawing built-ins at the far position and with far sizes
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
push.i 1
conv.i.v
push.i 16777215
conv.i.v
push.i 45
conv.i.v
push.d -1e+30
conv.d.v
push.d 1e+30
conv.d.v
push.v $y$
push.v $x$
push.i 0
conv.i.v
push.v $sprite_index$
call.i draw_sprite_ext argc=9
popz.v
push.v $y$
push.v $x$
push.i 8
conv.i.v
push.d 2.1e+38
conv.d.v
push.i 0
conv.i.v
push.d -2.1e+38
conv.d.v
push.i 0
conv.i.v
push.v $sprite_index$
call.i draw_sprite_part argc=8
popz.v
push.i 5
conv.i.v
push.d 3e+38
conv.d.v
push.v $y$
push.v $x$
push.i 0
conv.i.v
push.v $sprite_index$
call.i draw_sprite_stretched argc=6
popz.v
push.v $y$
push.v $x$
push.i 0
conv.i.v
push.v $sprite_index$
call.i draw_sprite_tiled argc=4
popz.v
push.i 0
conv.i.v
push.i 20
conv.i.v
push.d 2.1e+38
conv.d.v
push.v $y$
push.v $x$
call.i draw_rectangle argc=5
popz.v
push.i 1
conv.i.v
push.d 1e+38
conv.d.v
push.v $y$
push.v $x$
call.i draw_circle argc=4
popz.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.v $y$
push.v $x$
call.i draw_line argc=4
popz.v
push.s "far"
conv.s.v
push.v $y$
push.v $x$
call.i draw_text argc=3
popz.v
push.v $y$
push.v $x$
call.i draw_point argc=2
popz.v
push.v $y$
push.v $x$
call.i draw_getpixel argc=2
popz.v
