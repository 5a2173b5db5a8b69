; "abc".length
push.s "abc"
conv.s.v
push.v $length$ scope=-9
call.i show_debug_message argc=1
popz.v
; "abc"["length"]
push.s "length"
conv.s.v
push.s "abc"
conv.s.v
push.v $length$ scope=-10
call.i show_debug_message argc=1
popz.v
; (255).toString(16): a number as "this"
push.d 16
conv.d.v
push.d 255
conv.d.v
dup.v 0
push.v $toString$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
; (true).toString(): a bool as "this"
push.b true
conv.b.v
dup.v 0
push.v $toString$ scope=-9
call.v argc=0
call.i show_debug_message argc=1
popz.v
; "abc".charAt(1): a string as "this"
push.d 1
conv.d.v
push.s "abc"
conv.s.v
dup.v 0
push.v $charAt$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
; Math.max called on the number 1 as "this": max(3, 5)
push.d 5
conv.d.v
push.d 3
conv.d.v
push.d 1
conv.d.v
push.v $Math$ scope=global
push.v $max$ scope=-9
call.v argc=2
call.i show_debug_message argc=1
popz.v
; a[0] = "zero"; a[1] = "one"; a[2] = "two" (an engine array of a global); show a[2] and a[0] read by number
; keys and a[1] by an int64 key
push.s "zero"
conv.s.v
push.i 0
pop.v.v $a$ scope=global index
push.s "one"
conv.s.v
push.i 1
pop.v.v $a$ scope=global index
push.s "two"
conv.s.v
push.i 2
pop.v.v $a$ scope=global index
push.d 2
conv.d.v
push.v $a$ scope=global
push.v $k$ scope=-10
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
push.v $a$ scope=global
push.v $k$ scope=-10
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i int64 argc=1
push.v $a$ scope=global
push.v $k$ scope=-10
call.i show_debug_message argc=1
popz.v
