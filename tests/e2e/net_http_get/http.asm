.builtin async_load
.builtin alarm
; progress events (status 1) are not printed
push.s "status"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
push.i 1
conv.i.v
set.v.v eq
bt done
; show("http id ok " + string(async_load[? "id"] == global.req) + " status " + string(async_load[? "status"]) + " http_status " + string(async_load[? "http_status"]) + " result " + async_load[? "result"])
push.s "http id ok "
conv.s.v
push.s "id"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
push.v $req$ scope=global
set.v.v eq
conv.b.v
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
push.s " http_status "
conv.s.v
add.v.v
push.s "http_status"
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
add.v.v
call.i show_debug_message argc=1
popz.v
; show("header " + string(ds_map_find_value(async_load[? "response_headers"], "X-Served")))
push.s "header "
conv.s.v
push.s "X-Served"
conv.s.v
push.s "response_headers"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; alarm[1] = 2
push.i 2
conv.i.v
push.i 1
pop.v.v $alarm$ index
done:
