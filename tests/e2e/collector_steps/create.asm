; n = 0; items = ds_list_create(); ds_list_add(items, "kept")
push.i 0
conv.i.v
pop.v.v $n$
call.i ds_list_create argc=0
pop.v.v $items$
push.s "kept"
conv.s.v
push.v $items$
call.i ds_list_add argc=2
popz.v
