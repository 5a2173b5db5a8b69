.builtin view_visible
.builtin view_xview
.builtin view_yview
.builtin view_wview
.builtin view_hview
.builtin view_xport
.builtin view_yport
.builtin view_wport
.builtin view_hport
.builtin view_hborder
.builtin view_vborder
.builtin view_hspeed
.builtin view_vspeed
.builtin view_object
; each view_*[1] of the room as room_set_view left it, then game_end()
push.s "view_visible[1] "
conv.s.v
push.i 1
push.v $view_visible$ index
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "view_xview[1] "
conv.s.v
push.i 1
push.v $view_xview$ index
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "view_yview[1] "
conv.s.v
push.i 1
push.v $view_yview$ index
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "view_wview[1] "
conv.s.v
push.i 1
push.v $view_wview$ index
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "view_hview[1] "
conv.s.v
push.i 1
push.v $view_hview$ index
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "view_xport[1] "
conv.s.v
push.i 1
push.v $view_xport$ index
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "view_yport[1] "
conv.s.v
push.i 1
push.v $view_yport$ index
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "view_wport[1] "
conv.s.v
push.i 1
push.v $view_wport$ index
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "view_hport[1] "
conv.s.v
push.i 1
push.v $view_hport$ index
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "view_hborder[1] "
conv.s.v
push.i 1
push.v $view_hborder$ index
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "view_vborder[1] "
conv.s.v
push.i 1
push.v $view_vborder$ index
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "view_hspeed[1] "
conv.s.v
push.i 1
push.v $view_hspeed$ index
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "view_vspeed[1] "
conv.s.v
push.i 1
push.v $view_vspeed$ index
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "view_object[1] "
conv.s.v
push.i 1
push.v $view_object$ index
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
