; [] : an array with no rows
call.i @@NewTKLArray@@ argc=0
call.i array_height_2d argc=1
call.i show_debug_message argc=1
popz.v
; [1, 2] : one row of two reals
push.d 2
conv.d.v
push.d 1
conv.d.v
call.i @@NewTKLArray@@ argc=2
call.i array_length_1d argc=1
call.i show_debug_message argc=1
popz.v
; [[1, 2], [3]] : one row of two arrays
push.d 3
conv.d.v
call.i @@NewTKLArray@@ argc=1
push.d 2
conv.d.v
push.d 1
conv.d.v
call.i @@NewTKLArray@@ argc=2
call.i @@NewTKLArray@@ argc=2
pop.v.v $outer$ scope=global
push.v $outer$ scope=global
call.i array_height_2d argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
push.v $outer$ scope=global
call.i array_get argc=2
call.i array_length_1d argc=1
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
push.v $outer$ scope=global
call.i array_get argc=2
call.i is_array argc=1
call.i show_debug_message argc=1
popz.v
