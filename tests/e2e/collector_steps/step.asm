; n += 1; at 20 go to room 1, at 40 back to room 0 (kept: its oStay is the one made at the start).
push.v $n$
push.i 1
add.i.v
pop.v.v $n$
push.v $n$
push.i 20
set.i.v eq
bf not20
push.i 1
conv.i.v
call.i room_goto argc=1
popz.v
not20: push.v $n$
push.i 40
set.i.v eq
bf not40
push.i 0
conv.i.v
call.i room_goto argc=1
popz.v
not40: push.v $n$
push.i 60
set.i.v eq
bf done
push.s "counter "
conv.s.v
push.v $n$
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.i 0
conv.i.v
push.v $items$
call.i ds_list_find_value argc=2
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
done: push.i 0
conv.i.v
popz.v
