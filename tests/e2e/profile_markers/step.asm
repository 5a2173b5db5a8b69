; n += 1; nothing more before the 45th step
push.v $n$ scope=global
push.d 1
add.d.v
pop.v.v $n$ scope=global
push.v $n$ scope=global
push.d 45
set.d.v eq
bf done
; s = the whole first report
push.s "prof.txt"
conv.s.v
call.i file_text_open_read argc=1
pop.v.v $h$ scope=global
push.s ""
conv.s.v
pop.v.v $s$ scope=global
loop: push.v $h$ scope=global
call.i file_text_eof argc=1
conv.v.b
bt close
push.v $s$ scope=global
push.v $h$ scope=global
call.i file_text_readln argc=1
add.v.v
pop.v.v $s$ scope=global
b loop
close: push.v $h$ scope=global
call.i file_text_close argc=1
popz.v
; show_debug_message("Collision_Instance " + string(string_pos("[Collision_Instance]", s) > 0))
push.s "Collision_Instance "
conv.s.v
push.v $s$ scope=global
push.s "[Collision_Instance]"
conv.s.v
call.i string_pos argc=2
push.d 0
set.d.v gt
conv.b.v
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; show_debug_message("Compute_BoundingBox " + string(string_pos("[Compute_BoundingBox]", s) > 0))
push.s "Compute_BoundingBox "
conv.s.v
push.v $s$ scope=global
push.s "[Compute_BoundingBox]"
conv.s.v
call.i string_pos argc=2
push.d 0
set.d.v gt
conv.b.v
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; show_debug_message("PreciseCollision " + string(string_pos("[PreciseCollision]", s) > 0))
push.s "PreciseCollision "
conv.s.v
push.v $s$ scope=global
push.s "[PreciseCollision]"
conv.s.v
call.i string_pos argc=2
push.d 0
set.d.v gt
conv.b.v
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; show_debug_message("SpriteDraw " + string(string_pos("[SpriteDraw]", s) > 0))
push.s "SpriteDraw "
conv.s.v
push.v $s$ scope=global
push.s "[SpriteDraw]"
conv.s.v
call.i string_pos argc=2
push.d 0
set.d.v gt
conv.b.v
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; show_debug_message("SpriteDrawSimple " + string(string_pos("[SpriteDrawSimple]", s) > 0))
push.s "SpriteDrawSimple "
conv.s.v
push.v $s$ scope=global
push.s "[SpriteDrawSimple]"
conv.s.v
call.i string_pos argc=2
push.d 0
set.d.v gt
conv.b.v
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; show_debug_message("DrawTheRoom " + string(string_pos("[DrawTheRoom]", s) > 0))
push.s "DrawTheRoom "
conv.s.v
push.v $s$ scope=global
push.s "[DrawTheRoom]"
conv.s.v
call.i string_pos argc=2
push.d 0
set.d.v gt
conv.b.v
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; show_debug_message("GraphicsFlush " + string(string_pos("[GraphicsFlush]", s) > 0))
push.s "GraphicsFlush "
conv.s.v
push.v $s$ scope=global
push.s "[GraphicsFlush]"
conv.s.v
call.i string_pos argc=2
push.d 0
set.d.v gt
conv.b.v
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
done:
