.builtin async_load
; if (async_load[? "id"] == global.client) goto atclient
push.s "id"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
push.v $client$ scope=global
set.v.v eq
bt atclient
; show("data at server size " + string(async_load[? "size"]) + " from port ok " + string(async_load[? "port"] > 0))
push.s "data at server size "
conv.s.v
push.s "size"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
push.s " ip "
conv.s.v
add.v.v
push.s "ip"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
add.v.v
call.i show_debug_message argc=1
popz.v
; echo raw to the sender: network_send_udp_raw(global.server, ip, port, buffer, size), twice once reliable
call.i scr_echo argc=0
popz.v
push.v $stage$ scope=global
push.i 1
conv.i.v
set.v.v eq
bf done
call.i scr_echo argc=0
popz.v
b done
atclient:
; show("data at client size " + string(async_load[? "size"]) + " " + buffer_read(async_load[? "buffer"], buffer_string))
push.s "data at client size "
conv.s.v
push.s "size"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.i 11
conv.i.v
push.s "buffer"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i buffer_read argc=2
add.v.v
call.i show_debug_message argc=1
popz.v
; the first echo turns the socket reliable and sends again
push.v $stage$ scope=global
push.i 0
conv.i.v
set.v.v eq
bf done
push.i 1
conv.i.v
pop.v.v $stage$ scope=global
push.v $client$ scope=global
push.i 2
conv.i.v
call.i network_set_config argc=2
popz.v
push.s "reliable sent "
conv.s.v
push.i 6
conv.i.v
push.v $buf$ scope=global
push.v $port$ scope=global
push.s "127.0.0.1"
conv.s.v
push.v $client$ scope=global
call.i network_send_udp argc=5
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
done:
