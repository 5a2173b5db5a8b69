.builtin x
.builtin y
.builtin id
.builtin image_xscale
; v = 0.5
push.d 0.5
conv.d.v
pop.v.v $v$
; v += x     (12.5)
push.v $v$
push.v $x$
add.v.v
pop.v.v $v$
push.v $v$
call.i string argc=1
call.i show_debug_message argc=1
popz.v
; v -= other.y   (other is self here: -17.5)
push.v $v$
push.v $y$ scope=other
sub.v.v
pop.v.v $v$
push.v $v$
call.i string argc=1
call.i show_debug_message argc=1
popz.v
; image_xscale = 2; v *= image_xscale   (-35)
push.i 2
conv.i.v
pop.v.v $image_xscale$
push.v $v$
push.v $image_xscale$
mul.v.v
pop.v.v $v$
push.v $v$
call.i string argc=1
call.i show_debug_message argc=1
popz.v
; v += id   (an integer built-in, read by its getter: 99966)
push.v $v$
push.v $id$
add.v.v
pop.v.v $v$
push.v $v$
call.i string argc=1
call.i show_debug_message argc=1
popz.v
; x += v / 10000   (x moves to 12 + 9.9966, held as a float)
push.v $x$
push.v $v$
push.d 10000
conv.d.v
div.v.v
add.v.v
pop.v.v $x$
push.v $x$
push.d 21
conv.d.v
set.v.v gt
conv.b.v
call.i string argc=1
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
