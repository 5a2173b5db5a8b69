; global.l = ds_list_create()
call.i ds_list_create argc=0
pop.v.v $l$ scope=global
; n = collision_rectangle_list(40, 0, 60, 8, oBox, false, false, global.l, true): centre (50, 4), so the box at 40 first
push.i 1
conv.i.v
push.v $l$ scope=global
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 8
conv.i.v
push.i 60
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i collision_rectangle_list argc=9
pop.v.v $n$ scope=global
push.s "hits "
conv.s.v
push.v $n$ scope=global
call.i string argc=1
add.v.v
push.s " first "
conv.s.v
add.v.v
push.i 0
conv.i.v
push.v $l$ scope=global
call.i ds_list_find_value argc=2
call.i string argc=1
add.v.v
push.s " second "
conv.s.v
add.v.v
push.i 1
conv.i.v
push.v $l$ scope=global
call.i ds_list_find_value argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; global.g = mp_grid_create(0, 0, 8, 2, 10, 10); mp_grid_add_instances(global.g, oBox, false)
push.i 10
conv.i.v
push.i 10
conv.i.v
push.i 2
conv.i.v
push.i 8
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i mp_grid_create argc=6
pop.v.v $g$ scope=global
push.i 0
conv.i.v
push.i 0
conv.i.v
push.v $g$ scope=global
call.i mp_grid_add_instances argc=3
popz.v
; the cells of row 0, columns 0..7
push.s "row 0:"
conv.s.v
pop.v.v $t$ scope=global
push.i 0
pop.v.i $h$ scope=global
loop:
push.v $h$ scope=global
push.i 8
conv.i.v
set.v.v lt
bf shown
push.v $t$ scope=global
push.s " "
conv.s.v
add.v.v
push.i 0
conv.i.v
push.v $h$ scope=global
push.v $g$ scope=global
call.i mp_grid_get_cell argc=3
call.i string argc=1
add.v.v
pop.v.v $t$ scope=global
push.v $h$ scope=global
push.i 1
add.i.v
pop.v.v $h$ scope=global
b loop
shown:
push.v $t$ scope=global
call.i show_debug_message argc=1
popz.v
; point_in_triangle(0, 0, 0, 0, 10, 0, 0, 10) and (5, 5, ...)
push.s "triangle "
conv.s.v
push.i 10
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 10
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i point_in_triangle argc=8
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.i 10
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 10
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 5
conv.i.v
push.i 5
conv.i.v
call.i point_in_triangle argc=8
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
