.builtin async_load
; network_send_udp_raw(global.server, async_load[? "ip"], async_load[? "port"], async_load[? "buffer"], async_load[? "size"])
push.s "size"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
push.s "buffer"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
push.s "port"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
push.s "ip"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
push.v $server$ scope=global
call.i network_send_udp_raw argc=5
