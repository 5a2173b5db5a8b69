; a grow buffer of alignment 1 with one value of every type
push.d 1
conv.d.v
push.d 1
conv.d.v
push.d 8
conv.d.v
call.i buffer_create argc=3
pop.v.v $buf$ scope=global
push.d 200
conv.d.v
push.d 1
conv.d.v
push.v $buf$ scope=global
call.i buffer_write argc=3
popz.v
push.d -5
conv.d.v
push.d 2
conv.d.v
push.v $buf$ scope=global
call.i buffer_write argc=3
popz.v
push.d 60000
conv.d.v
push.d 3
conv.d.v
push.v $buf$ scope=global
call.i buffer_write argc=3
popz.v
push.d -300
conv.d.v
push.d 4
conv.d.v
push.v $buf$ scope=global
call.i buffer_write argc=3
popz.v
push.d 4000000000
conv.d.v
push.d 5
conv.d.v
push.v $buf$ scope=global
call.i buffer_write argc=3
popz.v
push.d -70000
conv.d.v
push.d 6
conv.d.v
push.v $buf$ scope=global
call.i buffer_write argc=3
popz.v
push.d 1.5
conv.d.v
push.d 8
conv.d.v
push.v $buf$ scope=global
call.i buffer_write argc=3
popz.v
push.d 2.25
conv.d.v
push.d 9
conv.d.v
push.v $buf$ scope=global
call.i buffer_write argc=3
popz.v
push.d 1
conv.d.v
push.d 10
conv.d.v
push.v $buf$ scope=global
call.i buffer_write argc=3
popz.v
push.s "hello"
conv.s.v
push.d 11
conv.d.v
push.v $buf$ scope=global
call.i buffer_write argc=3
popz.v
push.d 123456789012
conv.d.v
push.d 12
conv.d.v
push.v $buf$ scope=global
call.i buffer_write argc=3
popz.v
push.s "end"
conv.s.v
push.d 13
conv.d.v
push.v $buf$ scope=global
call.i buffer_write argc=3
popz.v
; saved to the save area, loaded back into a new buffer, read in order
push.s "data/values.bin"
conv.s.v
push.v $buf$ scope=global
call.i buffer_save argc=2
popz.v
push.s "data/values.bin"
conv.s.v
call.i buffer_load argc=1
pop.v.v $back$ scope=global
push.v $back$ scope=global
call.i buffer_get_size argc=1
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
push.v $back$ scope=global
call.i buffer_read argc=2
call.i show_debug_message argc=1
popz.v
push.d 2
conv.d.v
push.v $back$ scope=global
call.i buffer_read argc=2
call.i show_debug_message argc=1
popz.v
push.d 3
conv.d.v
push.v $back$ scope=global
call.i buffer_read argc=2
call.i show_debug_message argc=1
popz.v
push.d 4
conv.d.v
push.v $back$ scope=global
call.i buffer_read argc=2
call.i show_debug_message argc=1
popz.v
push.d 5
conv.d.v
push.v $back$ scope=global
call.i buffer_read argc=2
call.i show_debug_message argc=1
popz.v
push.d 6
conv.d.v
push.v $back$ scope=global
call.i buffer_read argc=2
call.i show_debug_message argc=1
popz.v
push.d 8
conv.d.v
push.v $back$ scope=global
call.i buffer_read argc=2
call.i show_debug_message argc=1
popz.v
push.d 9
conv.d.v
push.v $back$ scope=global
call.i buffer_read argc=2
call.i show_debug_message argc=1
popz.v
push.d 10
conv.d.v
push.v $back$ scope=global
call.i buffer_read argc=2
call.i show_debug_message argc=1
popz.v
push.d 11
conv.d.v
push.v $back$ scope=global
call.i buffer_read argc=2
call.i show_debug_message argc=1
popz.v
push.d 12
conv.d.v
push.v $back$ scope=global
call.i buffer_read argc=2
call.i show_debug_message argc=1
popz.v
push.d 13
conv.d.v
push.v $back$ scope=global
call.i buffer_read argc=2
call.i show_debug_message argc=1
popz.v
; the digests of what was loaded equal those of what was written
push.d -1
conv.d.v
push.d 0
conv.d.v
push.v $back$ scope=global
call.i buffer_md5 argc=3
call.i show_debug_message argc=1
popz.v
push.d -1
conv.d.v
push.d 0
conv.d.v
push.v $buf$ scope=global
call.i buffer_md5 argc=3
call.i show_debug_message argc=1
popz.v
; a name leading out of the save area is refused: nothing is written, nothing read
push.s "../escape.bin"
conv.s.v
push.v $buf$ scope=global
call.i buffer_save argc=2
popz.v
push.s "done"
conv.s.v
call.i show_debug_message argc=1
popz.v
