; path_start(pL, 4, 0, true)
push.i 1
conv.i.v
push.i 0
conv.i.v
push.i 4
conv.i.v
push.i 0
conv.i.v
call.i path_start argc=4
popz.v
