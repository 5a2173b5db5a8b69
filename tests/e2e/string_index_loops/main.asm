; one = string_repeat("abcdefghij", 20); two = string_repeat("ab" + chr(233) + "c", 50); cut = one + ansi_char(195)
.locals 3
push.d 20
conv.d.v
push.s "abcdefghij"
conv.s.v
call.i string_repeat argc=2
pop.v.v $one$ scope=local
push.d 50
conv.d.v
push.s "ab"
conv.s.v
push.d 233
conv.d.v
call.i chr argc=1
add.v.v
push.s "c"
conv.s.v
add.v.v
call.i string_repeat argc=2
pop.v.v $two$ scope=local
push.v $one$ scope=local
push.d 195
conv.d.v
call.i ansi_char argc=1
add.v.v
pop.v.v $cut$ scope=local
push.v $one$ scope=local
call.i walk argc=1
popz.v
push.v $two$ scope=local
call.i walk argc=1
popz.v
push.v $cut$ scope=local
call.i walk argc=1
popz.v
; string_copy(two, 150, 6) + "|" + string_copy(one, 190, 100) + "|" + string_char_at(two, 199) + "|" + string_char_at(two, 201) + "|" + string_copy(two, 0, 3)
push.d 6
conv.d.v
push.d 150
conv.d.v
push.v $two$ scope=local
call.i string_copy argc=3
push.s "|"
conv.s.v
add.v.v
push.d 100
conv.d.v
push.d 190
conv.d.v
push.v $one$ scope=local
call.i string_copy argc=3
add.v.v
push.s "|"
conv.s.v
add.v.v
push.d 199
conv.d.v
push.v $two$ scope=local
call.i string_char_at argc=2
add.v.v
push.s "|"
conv.s.v
add.v.v
push.d 201
conv.d.v
push.v $two$ scope=local
call.i string_char_at argc=2
add.v.v
push.s "|"
conv.s.v
add.v.v
push.d 3
conv.d.v
push.d 0
conv.d.v
push.v $two$ scope=local
call.i string_copy argc=3
add.v.v
call.i show_debug_message argc=1
popz.v
; the cut lead byte: string_ord_at(cut, 201) and string_byte_at(cut, 999), string_insert("<>", two, 120)
push.d 201
conv.d.v
push.v $cut$ scope=local
call.i string_ord_at argc=2
call.i string argc=1
push.s " "
conv.s.v
add.v.v
push.d 999
conv.d.v
push.v $cut$ scope=local
call.i string_byte_at argc=2
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.d 10
conv.d.v
push.d 114
conv.d.v
push.d 120
conv.d.v
push.v $two$ scope=local
push.s "<>"
conv.s.v
call.i string_insert argc=3
call.i string_copy argc=3
add.v.v
call.i show_debug_message argc=1
popz.v
