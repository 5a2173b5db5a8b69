.builtin async_load
; only data: if (async_load[? "type"] != 3) exit
push.s "type"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
push.i 3
conv.i.v
set.v.v eq
bf done
push.s "server got a request"
conv.s.v
call.i show_debug_message argc=1
popz.v
; b = buffer_create(256, buffer_grow, 1); buffer_write(b, buffer_text, RESPONSE)
.string RESPONSE "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-Served: game\r\nConnection: close\r\n\r\nhello"
push.i 1
conv.i.v
push.i 1
conv.i.v
push.i 256
conv.i.v
call.i buffer_create argc=3
pop.v.v $b$ scope=local
push.s @RESPONSE
conv.s.v
push.i 13
conv.i.v
push.v $b$ scope=local
call.i buffer_write argc=3
popz.v
; network_send_raw(async_load[? "id"], b, buffer_tell(b)); network_destroy(async_load[? "id"])
push.v $b$ scope=local
call.i buffer_tell argc=1
push.v $b$ scope=local
push.s "id"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i network_send_raw argc=3
popz.v
push.s "id"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i network_destroy argc=1
popz.v
push.v $b$ scope=local
call.i buffer_delete argc=1
popz.v
done:
