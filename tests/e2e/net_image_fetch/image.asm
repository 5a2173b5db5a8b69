.builtin async_load
.builtin alarm
; show("image " + string(global.stage) + " id ok " + string(async_load[? "id"] == global.target) + " filename ok " + string(async_load[? "filename"] == global.url) + " status " + string(async_load[? "status"]) + " http_status " + string(async_load[? "http_status"]))
push.s "image "
conv.s.v
push.v $stage$ scope=global
call.i string argc=1
add.v.v
push.s " id ok "
conv.s.v
add.v.v
push.s "id"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
push.v $target$ scope=global
set.v.v eq
conv.b.v
call.i string argc=1
add.v.v
push.s " filename ok "
conv.s.v
add.v.v
push.s "filename"
conv.s.v
push.v $async_load$
call.i ds_map_find_value argc=2
push.v $url$ scope=global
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
call.i show_debug_message argc=1
popz.v
; switch (global.stage)
push.v $stage$ scope=global
push.i 0
conv.i.v
set.v.v eq
bt sprite
push.v $stage$ scope=global
push.i 1
conv.i.v
set.v.v eq
bt background
b missing
sprite:
; show("sprite width " + string(sprite_get_width(t)) + " height " + string(sprite_get_height(t)) + " frames " + string(sprite_get_number(t)))
push.s "sprite width "
conv.s.v
push.v $target$ scope=global
call.i sprite_get_width argc=1
call.i string argc=1
add.v.v
push.s " height "
conv.s.v
add.v.v
push.v $target$ scope=global
call.i sprite_get_height argc=1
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
; global.url = global.base + "/img.png?bg"; global.target = background_add(global.url, 0, 0); global.stage = 1
push.v $base$ scope=global
push.s "/img.png?bg"
conv.s.v
add.v.v
pop.v.v $url$ scope=global
push.i 0
conv.i.v
push.i 0
conv.i.v
push.v $url$ scope=global
call.i background_add argc=3
pop.v.v $target$ scope=global
push.i 1
conv.i.v
pop.v.v $stage$ scope=global
b done
background:
; show("background width " + string(background_get_width(t)) + " height " + string(background_get_height(t)))
push.s "background width "
conv.s.v
push.v $target$ scope=global
call.i background_get_width argc=1
call.i string argc=1
add.v.v
push.s " height "
conv.s.v
add.v.v
push.v $target$ scope=global
call.i background_get_height argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; global.url = global.base + "/missing.png"; global.target = sprite_add(global.url, 1, 0, 0, 0, 0); global.stage = 2
push.v $base$ scope=global
push.s "/missing.png"
conv.s.v
add.v.v
pop.v.v $url$ scope=global
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 1
conv.i.v
push.v $url$ scope=global
call.i sprite_add argc=6
pop.v.v $target$ scope=global
push.i 2
conv.i.v
pop.v.v $stage$ scope=global
b done
missing:
; show("missing frames " + string(sprite_get_number(t))); alarm[1] = 2
push.s "missing frames "
conv.s.v
push.v $target$ scope=global
call.i sprite_get_number argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 2
conv.i.v
push.i 1
pop.v.v $alarm$ index
done:
