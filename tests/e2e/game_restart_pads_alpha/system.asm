; show("system " + async_load[? "event_type"] + " " + string(async_load[? "pad_index"]))
.builtin async_load
push.s "system "
conv.s.v
push.s "event_type"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
add.v.v
push.s " "
conv.s.v
add.v.v
push.s "pad_index"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
