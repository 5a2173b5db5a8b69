; Case mapping of UTF-8 text.
push.s "Grüße é"
conv.s.v
call.i string_upper argc=1
call.i show_debug_message argc=1
popz.v
push.s "ÀÉÎ Ob"
conv.s.v
call.i string_lower argc=1
call.i show_debug_message argc=1
popz.v
; A local date made from its fields gives the same fields back.
push.i 7
conv.i.v
push.i 6
conv.i.v
push.i 5
conv.i.v
push.i 4
conv.i.v
push.i 3
conv.i.v
push.i 2021
conv.i.v
call.i date_create_datetime argc=6
dup.v 0
call.i date_get_year argc=1
call.i show_debug_message argc=1
popz.v
call.i date_get_hour argc=1
call.i show_debug_message argc=1
popz.v
; The game's random generator keeps the seed it is given.
push.i 12345
conv.i.v
call.i random_set_seed argc=1
popz.v
call.i random_get_seed argc=0
call.i show_debug_message argc=1
popz.v
; A list written to text and read into a new list.
call.i ds_list_create argc=0
pop.v.v $first$ scope=global
push.d 2.5
conv.d.v
push.s "a"
conv.s.v
push.v $first$ scope=global
call.i ds_list_add argc=3
popz.v
call.i ds_list_create argc=0
pop.v.v $second$ scope=global
push.v $first$ scope=global
call.i ds_list_write argc=1
push.v $second$ scope=global
call.i ds_list_read argc=2
popz.v
push.i 0
conv.i.v
push.v $second$ scope=global
call.i ds_list_find_value argc=2
call.i show_debug_message argc=1
popz.v
push.i 1
conv.i.v
push.v $second$ scope=global
call.i ds_list_find_value argc=2
call.i show_debug_message argc=1
popz.v
