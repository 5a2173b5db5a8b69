.builtin alarm
push.i 47510
conv.i.v
pop.v.v $port$ scope=global
push.i -1
conv.i.v
pop.v.v $server$ scope=global
push.i 0
conv.i.v
pop.v.v $stage$ scope=global
; while (global.port < 47610) { global.server = network_create_server(1, global.port, 1); if (global.server >= 0) break; global.port += 1 }
again:
push.v $port$ scope=global
push.i 47610
conv.i.v
set.v.v lt
bf made
push.i 1
conv.i.v
push.v $port$ scope=global
push.i 1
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
; global.client = network_create_socket(1)
push.i 1
conv.i.v
call.i network_create_socket argc=1
pop.v.v $client$ scope=global
push.s "udp server "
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
; show("udp sent " + string(network_send_udp(global.client, "127.0.0.1", global.port, global.buf, 6)))
push.s "udp sent "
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
; alarm[1] = 8
push.i 8
conv.i.v
push.i 1
pop.v.v $alarm$ index
