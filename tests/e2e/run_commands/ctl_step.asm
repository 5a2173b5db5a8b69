; with no mover and no stopper left: room_goto_next()
push.i 1
conv.i.v
call.i instance_number argc=1
push.i 3
conv.i.v
call.i instance_number argc=1
add.v.v
push.i 0
conv.i.v
set.v.v gt
bt done
push.s "next room"
conv.s.v
call.i show_debug_message argc=1
popz.v
call.i room_goto_next argc=0
popz.v
done:
