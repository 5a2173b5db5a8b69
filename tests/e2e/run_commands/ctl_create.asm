; global.n += 1; show_debug_message("room " + string(global.n))
push.v $n$ scope=global
push.i 1
add.i.v
pop.v.v $n$ scope=global
push.s "room "
conv.s.v
push.v $n$ scope=global
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; in the first room: a wall at (40, 10) and a mover at (0, 10) in front of it
push.v $n$ scope=global
push.i 1
conv.i.v
set.v.v eq
bf done
push.i 2
conv.i.v
push.i 0
conv.i.v
push.i 10
conv.i.v
push.i 40
conv.i.v
call.i instance_create_depth argc=4
popz.v
push.i 1
conv.i.v
push.i -5
conv.i.v
push.i 10
conv.i.v
push.i 0
conv.i.v
call.i instance_create_depth argc=4
popz.v
push.s "movers "
conv.s.v
push.i 1
conv.i.v
call.i instance_number argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
done:
