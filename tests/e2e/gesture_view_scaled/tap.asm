; show("tap " + string(event_data[? "posX"]) + "," + string(event_data[? "posY"])
;      + " mouse " + string(mouse_x) + "," + string(mouse_y))
.builtin event_data
.builtin mouse_x
.builtin mouse_y
push.s "tap "
conv.s.v
push.s "posX"
conv.s.v
push.v $event_data$
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
push.s ","
conv.s.v
add.v.v
push.s "posY"
conv.s.v
push.v $event_data$
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
push.s " mouse "
conv.s.v
add.v.v
push.v $mouse_x$
call.i string argc=1
add.v.v
push.s ","
conv.s.v
add.v.v
push.v $mouse_y$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
