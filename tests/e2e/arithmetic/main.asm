; Arithmetic and logic on numbers of each width and on strings.
; 7 add 2
push.d 7
conv.d.v
push.d 2
conv.d.v
add.v.v
call.i show_debug_message argc=1
popz.v
; 7 sub 2
push.d 7
conv.d.v
push.d 2
conv.d.v
sub.v.v
call.i show_debug_message argc=1
popz.v
; 7 mul 2
push.d 7
conv.d.v
push.d 2
conv.d.v
mul.v.v
call.i show_debug_message argc=1
popz.v
; 7 div 2
push.d 7
conv.d.v
push.d 2
conv.d.v
div.v.v
call.i show_debug_message argc=1
popz.v
; 7 rem 2
push.d 7
conv.d.v
push.d 2
conv.d.v
rem.v.v
call.i show_debug_message argc=1
popz.v
; -7 rem 2
push.d -7
conv.d.v
push.d 2
conv.d.v
rem.v.v
call.i show_debug_message argc=1
popz.v
; 7 mod 2
push.d 7
conv.d.v
push.d 2
conv.d.v
mod.v.v
call.i show_debug_message argc=1
popz.v
; -7 mod 2
push.d -7
conv.d.v
push.d 2
conv.d.v
mod.v.v
call.i show_debug_message argc=1
popz.v
; 7.5 mod 2
push.d 7.5
conv.d.v
push.d 2
conv.d.v
mod.v.v
call.i show_debug_message argc=1
popz.v
; 6 and 3
push.d 6
conv.d.v
push.d 3
conv.d.v
and.v.v
call.i show_debug_message argc=1
popz.v
; 6 or 3
push.d 6
conv.d.v
push.d 3
conv.d.v
or.v.v
call.i show_debug_message argc=1
popz.v
; 6 xor 3
push.d 6
conv.d.v
push.d 3
conv.d.v
xor.v.v
call.i show_debug_message argc=1
popz.v
; 1 shl 4
push.d 1
conv.d.v
push.d 4
conv.d.v
shl.v.v
call.i show_debug_message argc=1
popz.v
; 256 shr 4
push.d 256
conv.d.v
push.d 4
conv.d.v
shr.v.v
call.i show_debug_message argc=1
popz.v
; 0.1 add 0.2
push.d 0.1
conv.d.v
push.d 0.2
conv.d.v
add.v.v
call.i show_debug_message argc=1
popz.v
; 2 add 0.25
push.i 2
conv.i.v
push.d 0.25
conv.d.v
add.v.v
call.i show_debug_message argc=1
popz.v
; 1234567890123 mul 2
push.l 1234567890123
conv.l.v
push.i 2
conv.i.v
mul.v.v
call.i show_debug_message argc=1
popz.v
; neg 5
push.d 5
conv.d.v
neg.v.v
call.i show_debug_message argc=1
popz.v
; not 0 (bitwise complement)
push.i 0
conv.i.v
not.v.v
call.i show_debug_message argc=1
popz.v
; int32 2147483647 + 1 wraps
push.i 2147483647
push.i 1
add.i.i
conv.i.v
call.i show_debug_message argc=1
popz.v
; int32 7 / int32 2 truncates to int32
push.i 7
push.i 2
div.i.i
conv.i.v
call.i show_debug_message argc=1
popz.v
; "ab" + "cd"
push.s "ab"
conv.s.v
push.s "cd"
conv.s.v
add.v.v
call.i show_debug_message argc=1
popz.v
