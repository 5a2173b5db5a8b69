.builtin event_data
push.s "event "
conv.s.v
push.s "name"
conv.s.v
push.v $event_data$
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "event values "
conv.s.v
push.s "integer"
conv.s.v
push.v $event_data$
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "event string "
conv.s.v
push.s "string"
conv.s.v
push.v $event_data$
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
