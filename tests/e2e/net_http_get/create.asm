.builtin alarm
push.i 47710
conv.i.v
pop.v.v $port$ scope=global
push.i -1
conv.i.v
pop.v.v $server$ scope=global
again:
push.v $port$ scope=global
push.i 47810
conv.i.v
set.v.v lt
bf made
push.i 4
conv.i.v
push.v $port$ scope=global
push.i 0
conv.i.v
call.i network_create_server_raw argc=3
pop.v.v $server$ scope=global
push.v $server$ scope=global
push.i 0
conv.i.v
set.v.v ge
bt made
push.v $port$ scope=global
push.i 1
conv.i.v
add.v.v
pop.v.v $port$ scope=global
b again
made:
; show("capitals " + string(http_get("HTTP://127.0.0.1/")))
push.s "capitals "
conv.s.v
push.s "HTTP://127.0.0.1/"
conv.s.v
call.i http_get argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; global.req = http_get("http://127.0.0.1:" + string(global.port) + "/hello")
push.s "http://127.0.0.1:"
conv.s.v
push.v $port$ scope=global
call.i string argc=1
add.v.v
push.s "/hello"
conv.s.v
add.v.v
call.i http_get argc=1
pop.v.v $req$ scope=global
push.s "request started"
conv.s.v
call.i show_debug_message argc=1
popz.v
; alarm[1] = 300 (the end, should the answer never come)
push.i 300
conv.i.v
push.i 1
pop.v.v $alarm$ index
