; ---- list: [1.5, "two", 3] -> text -> new list
call.i ds_list_create argc=0
pop.v.v $list$ scope=global
push.d 1.5
conv.d.v
push.v $list$ scope=global
call.i ds_list_add argc=2
popz.v
push.s "two"
conv.s.v
push.v $list$ scope=global
call.i ds_list_add argc=2
popz.v
push.i 3
conv.i.v
push.v $list$ scope=global
call.i ds_list_add argc=2
popz.v
push.v $list$ scope=global
call.i ds_list_write argc=1
pop.v.v $text$ scope=global
call.i ds_list_create argc=0
pop.v.v $copy$ scope=global
push.v $text$ scope=global
push.v $copy$ scope=global
call.i ds_list_read argc=2
popz.v
push.v $copy$ scope=global
call.i ds_list_size argc=1
call.i show_debug_message argc=1
popz.v
push.i 1
conv.i.v
push.v $copy$ scope=global
call.i ds_list_find_value argc=2
call.i show_debug_message argc=1
popz.v
push.i 2
conv.i.v
push.v $copy$ scope=global
call.i ds_list_find_value argc=2
call.i show_debug_message argc=1
popz.v
; ---- the format's own example: a list holding the number 1
push.s "2E0100000100000000000000000000000000F03F"
conv.s.v
push.v $copy$ scope=global
call.i ds_list_read argc=2
popz.v
push.v $copy$ scope=global
call.i ds_list_size argc=1
call.i show_debug_message argc=1
popz.v
push.i 0
conv.i.v
push.v $copy$ scope=global
call.i ds_list_find_value argc=2
call.i show_debug_message argc=1
popz.v
; ---- map: {"name": "Ann", "age": 41} -> text -> new map
call.i ds_map_create argc=0
pop.v.v $map$ scope=global
push.s "Ann"
conv.s.v
push.s "name"
conv.s.v
push.v $map$ scope=global
call.i ds_map_add argc=3
popz.v
push.d 41
conv.d.v
push.s "age"
conv.s.v
push.v $map$ scope=global
call.i ds_map_add argc=3
popz.v
push.v $map$ scope=global
call.i ds_map_write argc=1
pop.v.v $text$ scope=global
call.i ds_map_create argc=0
pop.v.v $map2$ scope=global
push.v $text$ scope=global
push.v $map2$ scope=global
call.i ds_map_read argc=2
popz.v
push.s "name"
conv.s.v
push.v $map2$ scope=global
call.i ds_map_find_value argc=2
call.i show_debug_message argc=1
popz.v
push.s "age"
conv.s.v
push.v $map2$ scope=global
call.i ds_map_find_value argc=2
call.i show_debug_message argc=1
popz.v
; ---- grid 3 x 2 with grid[2, 1] = "corner" -> text -> new 1 x 1 grid
push.i 2
conv.i.v
push.i 3
conv.i.v
call.i ds_grid_create argc=2
pop.v.v $grid$ scope=global
push.s "corner"
conv.s.v
push.i 1
conv.i.v
push.i 2
conv.i.v
push.v $grid$ scope=global
call.i ds_grid_set argc=4
popz.v
push.v $grid$ scope=global
call.i ds_grid_write argc=1
pop.v.v $text$ scope=global
push.i 1
conv.i.v
push.i 1
conv.i.v
call.i ds_grid_create argc=2
pop.v.v $grid2$ scope=global
push.v $text$ scope=global
push.v $grid2$ scope=global
call.i ds_grid_read argc=2
popz.v
push.v $grid2$ scope=global
call.i ds_grid_width argc=1
call.i show_debug_message argc=1
popz.v
push.v $grid2$ scope=global
call.i ds_grid_height argc=1
call.i show_debug_message argc=1
popz.v
push.i 1
conv.i.v
push.i 2
conv.i.v
push.v $grid2$ scope=global
call.i ds_grid_get argc=3
call.i show_debug_message argc=1
popz.v
; ---- a damaged grid text: tag 602, width and height 2147483647, no cells
push.s "5A020000FFFFFF7FFFFFFF7F"
conv.s.v
push.v $grid2$ scope=global
call.i ds_grid_read argc=2
popz.v
push.v $grid2$ scope=global
call.i ds_grid_width argc=1
call.i show_debug_message argc=1
popz.v
push.i 1
conv.i.v
push.i 2
conv.i.v
push.v $grid2$ scope=global
call.i ds_grid_get argc=3
call.i show_debug_message argc=1
popz.v
