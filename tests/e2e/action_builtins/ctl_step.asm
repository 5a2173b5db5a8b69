; Step of oCtl: a new event starts absolute
.builtin hspeed
push.i 3
conv.i.v
call.i action_set_hspeed argc=1
popz.v
push.s "next event hspeed "
conv.s.v
push.v $hspeed$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "children "
conv.s.v
push.i 0
conv.i.v
push.i 1
conv.i.v
push.i 1
conv.i.v
call.i action_if_number argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
