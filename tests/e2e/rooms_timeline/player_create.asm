.builtin id
push.s "player create "
conv.s.v
push.v $id$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
.builtin timeline_index
.builtin timeline_running
push.i 0
conv.i.v
pop.v.v $timeline_index$
push.i 1
conv.i.v
pop.v.v $timeline_running$
