; draw_shape: begin; mask (shape 1, clip depth 2) at (40, 4); the red square at (36, 0) inside it;
; the green square at depth 3 closes the mask at (52, 16); end
push.d 1
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.d 1
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d -1
conv.d.v
push.d 0
conv.d.v
call.i draw_shape argc=12
popz.v
push.d 1
conv.d.v
push.d 0
conv.d.v
push.d 16777215
conv.d.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.d 1
conv.d.v
push.d 4
conv.d.v
push.d 40
conv.d.v
push.d 2
conv.d.v
push.d 1
conv.d.v
push.d 1
conv.d.v
push.d 0
conv.d.v
call.i draw_shape argc=12
popz.v
push.d 1
conv.d.v
push.d 0
conv.d.v
push.d 16777215
conv.d.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.d 1
conv.d.v
push.d 0
conv.d.v
push.d 36
conv.d.v
push.d 0
conv.d.v
push.d 2
conv.d.v
push.d 2
conv.d.v
push.d 0
conv.d.v
call.i draw_shape argc=12
popz.v
push.d 1
conv.d.v
push.d 0
conv.d.v
push.d 16777215
conv.d.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.d 1
conv.d.v
push.d 16
conv.d.v
push.d 52
conv.d.v
push.d 0
conv.d.v
push.d 3
conv.d.v
push.d 3
conv.d.v
push.d 0
conv.d.v
call.i draw_shape argc=12
popz.v
push.d 1
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.d 1
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d -2
conv.d.v
push.d 0
conv.d.v
call.i draw_shape argc=12
popz.v
