; The legacy-format resource names, then a view set on room 0 before it starts.
; background_add_alpha(missing)
push.s "background_add_alpha(missing) "
conv.s.v
push.d 0
conv.d.v
push.s "missing.png"
conv.s.v
call.i background_add_alpha argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
push.d 3
conv.d.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.d 1
conv.d.v
push.s "alpha4x2.png"
conv.s.v
call.i sprite_add_alpha argc=6
pop.v.v $s$ scope=global
; sprite_add_alpha
push.s "sprite_add_alpha "
conv.s.v
push.v $s$ scope=global
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; sprite_get_width
push.s "sprite_get_width "
conv.s.v
push.v $s$ scope=global
call.i sprite_get_width argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; sprite_get_height
push.s "sprite_get_height "
conv.s.v
push.v $s$ scope=global
call.i sprite_get_height argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; sprite_get_xoffset
push.s "sprite_get_xoffset "
conv.s.v
push.v $s$ scope=global
call.i sprite_get_xoffset argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; sprite_get_yoffset
push.s "sprite_get_yoffset "
conv.s.v
push.v $s$ scope=global
call.i sprite_get_yoffset argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; sprite_add_alpha(missing)
push.s "sprite_add_alpha(missing) "
conv.s.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.d 1
conv.d.v
push.s "missing.png"
conv.s.v
call.i sprite_add_alpha argc=6
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; sprite_replace_alpha
push.s "sprite_replace_alpha "
conv.s.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.d 2
conv.d.v
push.s "alpha4x2.png"
conv.s.v
push.v $s$ scope=global
call.i sprite_replace_alpha argc=7
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; sprite_get_number
push.s "sprite_get_number "
conv.s.v
push.v $s$ scope=global
call.i sprite_get_number argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; sprite_get_width
push.s "sprite_get_width "
conv.s.v
push.v $s$ scope=global
call.i sprite_get_width argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; sprite_get_xoffset
push.s "sprite_get_xoffset "
conv.s.v
push.v $s$ scope=global
call.i sprite_get_xoffset argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; sprite_replace_alpha(missing sprite)
push.s "sprite_replace_alpha(missing sprite) "
conv.s.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.d 1
conv.d.v
push.s "alpha4x2.png"
conv.s.v
push.d 99
conv.d.v
call.i sprite_replace_alpha argc=7
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 1
conv.i.v
push.s "alpha4x2.png"
conv.s.v
call.i background_add_alpha argc=2
pop.v.v $b$ scope=global
; background_add_alpha
push.s "background_add_alpha "
conv.s.v
push.v $b$ scope=global
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; background_get_width
push.s "background_get_width "
conv.s.v
push.v $b$ scope=global
call.i background_get_width argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; background_get_height
push.s "background_get_height "
conv.s.v
push.v $b$ scope=global
call.i background_get_height argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; background_replace_alpha(missing file)
push.s "background_replace_alpha(missing file) "
conv.s.v
push.i 1
conv.i.v
push.s "missing.png"
conv.s.v
push.v $b$ scope=global
call.i background_replace_alpha argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; background_replace_alpha
push.s "background_replace_alpha "
conv.s.v
push.i 0
conv.i.v
push.s "alpha4x2.png"
conv.s.v
push.v $b$ scope=global
call.i background_replace_alpha argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; background_replace_alpha(missing background)
push.s "background_replace_alpha(missing background) "
conv.s.v
push.i 1
conv.i.v
push.s "alpha4x2.png"
conv.s.v
push.d 99
conv.d.v
call.i background_replace_alpha argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; object_get_depth
push.s "object_get_depth "
conv.s.v
push.d 0
conv.d.v
call.i object_get_depth argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d -20
conv.d.v
push.d 0
conv.d.v
call.i object_set_depth argc=2
popz.v
; object_get_depth after object_set_depth
push.s "object_get_depth after object_set_depth "
conv.s.v
push.d 0
conv.d.v
call.i object_get_depth argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; object_get_depth(missing)
push.s "object_get_depth(missing) "
conv.s.v
push.d 99
conv.d.v
call.i object_get_depth argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
push.d -1
conv.d.v
push.d -1
conv.d.v
push.d 9
conv.d.v
push.d 8
conv.d.v
push.d 240
conv.d.v
push.d 320
conv.d.v
push.d 2
conv.d.v
push.d 1
conv.d.v
push.d 48
conv.d.v
push.d 64
conv.d.v
push.d 20
conv.d.v
push.d 10
conv.d.v
push.i 1
conv.i.v
push.d 1
conv.d.v
push.d 0
conv.d.v
call.i room_set_view argc=16
popz.v
push.d 99
conv.d.v
push.d 99
conv.d.v
push.d 99
conv.d.v
push.d 99
conv.d.v
push.d 99
conv.d.v
push.d 99
conv.d.v
push.d 99
conv.d.v
push.d 99
conv.d.v
push.d 99
conv.d.v
push.d 99
conv.d.v
push.d 99
conv.d.v
push.d 99
conv.d.v
push.d 99
conv.d.v
push.i 1
conv.i.v
push.d -1
conv.d.v
push.d 0
conv.d.v
call.i room_set_view argc=16
popz.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
call.i room_instance_add argc=4
popz.v
