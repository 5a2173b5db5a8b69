; show("dialog " + string(async_load[? "id"]) + " status " + string(async_load[? "status"]) + " result " + string(async_load[? "result"]))
.builtin async_load
push.s "dialog "
conv.s.v
push.s "id"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
push.s " status "
conv.s.v
add.v.v
push.s "status"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
push.s " result "
conv.s.v
add.v.v
push.s "result"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
