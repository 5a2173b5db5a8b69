; show("async " + async_load[? "source"] + " " + string(async_load[? "value"]) + " " + async_load[? "extra"] + " " + async_load[? "note"])
.builtin async_load
push.s "async "
conv.s.v
push.s "source"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
add.v.v
push.s " "
conv.s.v
add.v.v
push.s "value"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.s "extra"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.s "note"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
add.v.v
call.i show_debug_message argc=1
popz.v
