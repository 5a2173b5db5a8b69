.builtin id
push.s "P end "
conv.s.v
push.v $id$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; object_set_parent(oChild, 1)
push.i 1
conv.i.v
push.i 2
conv.i.v
call.i object_set_parent argc=2
popz.v
