; outer_X(a, 3) for every form and a of each kind: 3 + a * 2 + 3 (int32 values reach scripts only from
; built-ins; the interpreter's tests cover them); then b an int64 (7 + 2 * 2 + 3) and a bool (0 + 2 * 2 + 3)
; outer_d with a real
push.d 3
conv.d.v
push.d 5
conv.d.v
call.i outer_d argc=2
call.i show_debug_message argc=1
popz.v
; outer_d with an int64
push.d 3
conv.d.v
push.l 5
conv.l.v
call.i outer_d argc=2
call.i show_debug_message argc=1
popz.v
; outer_d with a bool
push.d 3
conv.d.v
push.d 1
conv.d.v
call.i bool argc=1
call.i outer_d argc=2
call.i show_debug_message argc=1
popz.v
; outer_i with a real
push.d 3
conv.d.v
push.d 5
conv.d.v
call.i outer_i argc=2
call.i show_debug_message argc=1
popz.v
; outer_i with an int64
push.d 3
conv.d.v
push.l 5
conv.l.v
call.i outer_i argc=2
call.i show_debug_message argc=1
popz.v
; outer_i with a bool
push.d 3
conv.d.v
push.d 1
conv.d.v
call.i bool argc=1
call.i outer_i argc=2
call.i show_debug_message argc=1
popz.v
; outer_v with a real
push.d 3
conv.d.v
push.d 5
conv.d.v
call.i outer_v argc=2
call.i show_debug_message argc=1
popz.v
; outer_v with an int64
push.d 3
conv.d.v
push.l 5
conv.l.v
call.i outer_v argc=2
call.i show_debug_message argc=1
popz.v
; outer_v with a bool
push.d 3
conv.d.v
push.d 1
conv.d.v
call.i bool argc=1
call.i outer_v argc=2
call.i show_debug_message argc=1
popz.v
push.l 7
conv.l.v
push.d 2
conv.d.v
call.i outer_i argc=2
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i bool argc=1
push.d 2
conv.d.v
call.i outer_v argc=2
call.i show_debug_message argc=1
popz.v
