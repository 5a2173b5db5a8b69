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
; text = buffer_read(async_load[? "buffer"], buffer_string)
push.i 11
conv.i.v
push.s "buffer"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i buffer_read argc=2
pop.v.v $text$ scope=local
; b = buffer_create(256, buffer_grow, 1)
push.i 1
conv.i.v
push.i 1
conv.i.v
push.i 256
conv.i.v
call.i buffer_create argc=3
pop.v.v $b$ scope=local
; if (string_pos("/missing", text) > 0) the answer is 404, else the image
push.v $text$ scope=local
push.s "/missing"
conv.s.v
call.i string_pos argc=2
push.i 0
conv.i.v
set.v.v gt
bf image
.string MISSING "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found"
push.s @MISSING
conv.s.v
push.i 13
conv.i.v
push.v $b$ scope=local
call.i buffer_write argc=3
popz.v
push.v $b$ scope=local
call.i buffer_tell argc=1
push.v $b$ scope=local
push.s "id"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i network_send_raw argc=3
popz.v
b close
image:
; the header, then the image file's bytes as a second piece
.string HEADER "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 78\r\nConnection: close\r\n\r\n"
push.s @HEADER
conv.s.v
push.i 13
conv.i.v
push.v $b$ scope=local
call.i buffer_write argc=3
popz.v
push.v $b$ scope=local
call.i buffer_tell argc=1
push.v $b$ scope=local
push.s "id"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i network_send_raw argc=3
popz.v
push.v $png$ scope=global
call.i buffer_get_size argc=1
push.v $png$ scope=global
push.s "id"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i network_send_raw argc=3
popz.v
close:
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
