.builtin alarm
push.i 47910
conv.i.v
pop.v.v $port$ scope=global
push.i -1
conv.i.v
pop.v.v $server$ scope=global
again:
push.v $port$ scope=global
push.i 48010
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
; global.base = "http://127.0.0.1:" + string(global.port)
push.s "http://127.0.0.1:"
conv.s.v
push.v $port$ scope=global
call.i string argc=1
add.v.v
pop.v.v $base$ scope=global
; global.stage = 0; global.url = global.base + "/img.png"
push.i 0
conv.i.v
pop.v.v $stage$ scope=global
push.v $base$ scope=global
push.s "/img.png"
conv.s.v
add.v.v
pop.v.v $url$ scope=global
; global.target = sprite_add(global.url, 2, 0, 0, 0, 0)
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 2
conv.i.v
push.v $url$ scope=global
call.i sprite_add argc=6
pop.v.v $target$ scope=global
; show("sprite slot " + string(sprite_exists(global.target)) + " frames " + string(sprite_get_number(global.target)))
push.s "sprite slot "
conv.s.v
push.v $target$ scope=global
call.i sprite_exists argc=1
call.i string argc=1
add.v.v
push.s " frames "
conv.s.v
add.v.v
push.v $target$ scope=global
call.i sprite_get_number argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; alarm[1] = 300 (the end, should an answer never come)
push.i 300
conv.i.v
push.i 1
pop.v.v $alarm$ index
