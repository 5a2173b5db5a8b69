; every id names one instance: 4 instances, and the first id is a maker (object 0)
.builtin object_index
.builtin instance_count
push.s "count "
conv.s.v
push.v $instance_count$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 100001
pushenv with_end
body: push.s "object of 100001: "
conv.s.v
push.v $object_index$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
with_end: popenv body
call.i game_end argc=0
popz.v
