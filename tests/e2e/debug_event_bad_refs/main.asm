; thing = ds_list_find_value(ds_list_create(), 5) is undefined; thing.field is read twice
push.s "VMBadRefsIgnore"
conv.s.v
call.i debug_event argc=1
popz.v
push.i 5
conv.i.v
call.i ds_list_create argc=0
call.i ds_list_find_value argc=2
pop.v.v $thing$ scope=global
push.v $thing$ scope=global
push.v $field$ scope=-9
call.i show_debug_message argc=1
popz.v
push.s "VMBadRefsCrash"
conv.s.v
call.i debug_event argc=1
popz.v
push.v $thing$ scope=global
push.v $field$ scope=-9
call.i show_debug_message argc=1
popz.v
