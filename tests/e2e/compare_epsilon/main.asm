; Comparisons of every kind, within the comparison epsilon, before and after math_set_epsilon.
; 0.1 + 0.2 eq 0.3
push.d 0.1
conv.d.v
push.d 0.2
conv.d.v
add.v.v
push.d 0.3
conv.d.v
set.v.v eq
conv.b.v
call.i show_debug_message argc=1
popz.v
; 0.1 + 0.2 ne 0.3
push.d 0.1
conv.d.v
push.d 0.2
conv.d.v
add.v.v
push.d 0.3
conv.d.v
set.v.v ne
conv.b.v
call.i show_debug_message argc=1
popz.v
; 0.1 + 0.2 lt 0.3
push.d 0.1
conv.d.v
push.d 0.2
conv.d.v
add.v.v
push.d 0.3
conv.d.v
set.v.v lt
conv.b.v
call.i show_debug_message argc=1
popz.v
; 0.1 + 0.2 le 0.3
push.d 0.1
conv.d.v
push.d 0.2
conv.d.v
add.v.v
push.d 0.3
conv.d.v
set.v.v le
conv.b.v
call.i show_debug_message argc=1
popz.v
; 0.1 + 0.2 gt 0.3
push.d 0.1
conv.d.v
push.d 0.2
conv.d.v
add.v.v
push.d 0.3
conv.d.v
set.v.v gt
conv.b.v
call.i show_debug_message argc=1
popz.v
; 0.1 + 0.2 ge 0.3
push.d 0.1
conv.d.v
push.d 0.2
conv.d.v
add.v.v
push.d 0.3
conv.d.v
set.v.v ge
conv.b.v
call.i show_debug_message argc=1
popz.v
; 1 eq 1.00000000001
push.d 1
conv.d.v
push.d 1.00000000001
conv.d.v
set.v.v eq
conv.b.v
call.i show_debug_message argc=1
popz.v
; 1 eq 1.000000001
push.d 1
conv.d.v
push.d 1.000000001
conv.d.v
set.v.v eq
conv.b.v
call.i show_debug_message argc=1
popz.v
; 1 lt 1.000000001
push.d 1
conv.d.v
push.d 1.000000001
conv.d.v
set.v.v lt
conv.b.v
call.i show_debug_message argc=1
popz.v
; abc lt abd
push.s "abc"
conv.s.v
push.s "abd"
conv.s.v
set.v.v lt
conv.b.v
call.i show_debug_message argc=1
popz.v
; b eq b
push.s "b"
conv.s.v
push.s "b"
conv.s.v
set.v.v eq
conv.b.v
call.i show_debug_message argc=1
popz.v
; b gt abc
push.s "b"
conv.s.v
push.s "abc"
conv.s.v
set.v.v gt
conv.b.v
call.i show_debug_message argc=1
popz.v
; 3 eq 3
push.i 3
conv.i.v
push.d 3
conv.d.v
set.v.v eq
conv.b.v
call.i show_debug_message argc=1
popz.v
; 2 lt 3
push.i 2
conv.i.v
push.l 3
conv.l.v
set.v.v lt
conv.b.v
call.i show_debug_message argc=1
popz.v
; math_get_epsilon()
call.i math_get_epsilon argc=0
call.i show_debug_message argc=1
popz.v
; math_set_epsilon(0.01): the interpreter's comparisons follow
push.d 0.01
conv.d.v
call.i math_set_epsilon argc=1
popz.v
; 1 eq 1.005
push.d 1
conv.d.v
push.d 1.005
conv.d.v
set.v.v eq
conv.b.v
call.i show_debug_message argc=1
popz.v
; 1 lt 1.005
push.d 1
conv.d.v
push.d 1.005
conv.d.v
set.v.v lt
conv.b.v
call.i show_debug_message argc=1
popz.v
; 1 le 1.005
push.d 1
conv.d.v
push.d 1.005
conv.d.v
set.v.v le
conv.b.v
call.i show_debug_message argc=1
popz.v
; 1 gt 0.995
push.d 1
conv.d.v
push.d 0.995
conv.d.v
set.v.v gt
conv.b.v
call.i show_debug_message argc=1
popz.v
; 1 ne 1.02
push.d 1
conv.d.v
push.d 1.02
conv.d.v
set.v.v ne
conv.b.v
call.i show_debug_message argc=1
popz.v
; 1 eq 1.02
push.d 1
conv.d.v
push.d 1.02
conv.d.v
set.v.v eq
conv.b.v
call.i show_debug_message argc=1
popz.v
; math_get_epsilon()
call.i math_get_epsilon argc=0
call.i show_debug_message argc=1
popz.v
; math_set_epsilon(0) sets 1e-11
push.d 0
conv.d.v
call.i math_set_epsilon argc=1
popz.v
; 1 eq 1.000000000005
push.d 1
conv.d.v
push.d 1.000000000005
conv.d.v
set.v.v eq
conv.b.v
call.i show_debug_message argc=1
popz.v
; 1 eq 1.0000000001
push.d 1
conv.d.v
push.d 1.0000000001
conv.d.v
set.v.v eq
conv.b.v
call.i show_debug_message argc=1
popz.v
