.builtin alarm
; global.port = 47310; global.server = -1
push.i 47310
conv.i.v
pop.v.v $port$ scope=global
push.i -1
conv.i.v
pop.v.v $server$ scope=global
; while (global.port < 47410) { global.server = network_create_server(0, global.port, 2); if (global.server >= 0) break; global.port += 1 }
again:
push.v $port$ scope=global
push.i 47410
conv.i.v
set.v.v lt
bf made
push.i 2
conv.i.v
push.v $port$ scope=global
push.i 0
conv.i.v
call.i network_create_server argc=3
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
; global.client = network_create_socket(0)
push.i 0
conv.i.v
call.i network_create_socket argc=1
pop.v.v $client$ scope=global
; show("server " + string(global.server) + " client " + string(global.client))
push.s "server "
conv.s.v
push.v $server$ scope=global
call.i string argc=1
add.v.v
push.s " client "
conv.s.v
add.v.v
push.v $client$ scope=global
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; show("connect " + string(network_connect(global.client, "127.0.0.1", global.port)))
push.s "connect "
conv.s.v
push.v $port$ scope=global
push.s "127.0.0.1"
conv.s.v
push.v $client$ scope=global
call.i network_connect argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; global.buf = buffer_create(16, buffer_grow, 1); buffer_write(global.buf, buffer_string, "hello")
push.i 1
conv.i.v
push.i 1
conv.i.v
push.i 16
conv.i.v
call.i buffer_create argc=3
pop.v.v $buf$ scope=global
push.s "hello"
conv.s.v
push.i 11
conv.i.v
push.v $buf$ scope=global
call.i buffer_write argc=3
popz.v
; show("sent " + string(network_send_packet(global.client, global.buf, buffer_tell(global.buf))))
push.s "sent "
conv.s.v
push.v $buf$ scope=global
call.i buffer_tell argc=1
push.v $buf$ scope=global
push.v $client$ scope=global
call.i network_send_packet argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; show("resolve " + network_resolve("localhost"))
push.s "resolve "
conv.s.v
push.s "localhost"
conv.s.v
call.i network_resolve argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; alarm[0] = 4
push.i 4
conv.i.v
push.i 0
pop.v.v $alarm$ index
