call.i ds_list_create argc=0
pop.v.v $d$ scope=global
push.d -2147483648
conv.d.v
push.d 3.5
conv.d.v
push.s "two"
conv.s.v
push.d 1
conv.d.v
push.v $d$ scope=global
call.i ds_list_add argc=5
popz.v
push.s "list "
conv.s.v
push.v $d$ scope=global
call.i ds_list_write argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i ds_map_create argc=0
pop.v.v $d$ scope=global
push.d 1
conv.d.v
push.s "a"
conv.s.v
push.v $d$ scope=global
call.i ds_map_add argc=3
popz.v
push.s "text"
conv.s.v
push.s "b"
conv.s.v
push.v $d$ scope=global
call.i ds_map_add argc=3
popz.v
push.d 1e+300
conv.d.v
push.d 7
conv.d.v
push.v $d$ scope=global
call.i ds_map_add argc=3
popz.v
push.s "map "
conv.s.v
push.v $d$ scope=global
call.i ds_map_write argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 2
conv.d.v
push.d 3
conv.d.v
call.i ds_grid_create argc=2
pop.v.v $d$ scope=global
push.s "cell"
conv.s.v
push.d 1
conv.d.v
push.d 1
conv.d.v
push.v $d$ scope=global
call.i ds_grid_set argc=4
popz.v
push.d 42
conv.d.v
push.d 0
conv.d.v
push.d 2
conv.d.v
push.v $d$ scope=global
call.i ds_grid_set argc=4
popz.v
push.s "grid "
conv.s.v
push.v $d$ scope=global
call.i ds_grid_write argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i ds_queue_create argc=0
pop.v.v $d$ scope=global
push.s "q"
conv.s.v
push.d 1
conv.d.v
push.v $d$ scope=global
call.i ds_queue_enqueue argc=3
popz.v
push.s "queue "
conv.s.v
push.v $d$ scope=global
call.i ds_queue_write argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i ds_stack_create argc=0
pop.v.v $d$ scope=global
push.d 2
conv.d.v
push.s "s"
conv.s.v
push.v $d$ scope=global
call.i ds_stack_push argc=3
popz.v
push.s "stack "
conv.s.v
push.v $d$ scope=global
call.i ds_stack_write argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i ds_priority_create argc=0
pop.v.v $d$ scope=global
push.d 5
conv.d.v
push.s "p"
conv.s.v
push.v $d$ scope=global
call.i ds_priority_add argc=3
popz.v
push.d -1
conv.d.v
push.d 9
conv.d.v
push.v $d$ scope=global
call.i ds_priority_add argc=3
popz.v
push.s "priority "
conv.s.v
push.v $d$ scope=global
call.i ds_priority_write argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
