.builtin async_load
; t = async_load[? "type"]
push.s "type"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
pop.v.v $t$ scope=local
; show("net type " + string(t) + " id " + string(async_load[? "id"]) + " ip " + string(async_load[? "ip"]))
push.s "net type "
conv.s.v
push.v $t$ scope=local
call.i string argc=1
add.v.v
push.s " id "
conv.s.v
add.v.v
push.s "id"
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
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; if (t == 3) goto data
push.v $t$ scope=local
push.i 3
conv.i.v
set.v.v eq
bt data
; show("  socket " + string(async_load[? "socket"]) + " port ok " + string(async_load[? "port"] == global.port) + " other port " + string(async_load[? "other_port"] > 0))
push.s "  socket "
conv.s.v
push.s "socket"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
push.s " port ok "
conv.s.v
add.v.v
push.s "port"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
push.v $port$ scope=global
set.v.v eq
conv.b.v
call.i string argc=1
add.v.v
push.s " other port ok "
conv.s.v
add.v.v
push.s "other_port"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
push.i 0
conv.i.v
set.v.v gt
conv.b.v
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
b done
data:
; show("  data " + buffer_read(async_load[? "buffer"], buffer_string) + " size " + string(async_load[? "size"]))
push.s "  data "
conv.s.v
push.i 11
conv.i.v
push.s "buffer"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i buffer_read argc=2
add.v.v
push.s " size "
conv.s.v
add.v.v
push.s "size"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; the server's side echoes: if (async_load[? "id"] != global.client) network_send_packet(id, buffer, size)
push.s "id"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
push.v $client$ scope=global
set.v.v eq
bt done
push.s "size"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
push.s "buffer"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
push.s "id"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i network_send_packet argc=3
popz.v
done:
