.locals 8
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
; scripts whose entry returns an argument when a test of one holds, each call made twice from one site
; leaf_ge(5, 9), twice
push.d 0
conv.d.v
pop.v.v $k0$ scope=local
l0: push.d 9
conv.d.v
push.d 5
conv.d.v
call.i leaf_ge argc=2
call.i show_debug_message argc=1
popz.v
push.v $k0$ scope=local
push.d 1
add.d.v
pop.v.v $k0$ scope=local
push.v $k0$ scope=local
push.d 2
set.d.v lt
bt l0
; leaf_ge(3, "s"), twice
push.d 0
conv.d.v
pop.v.v $k1$ scope=local
l1: push.s "s"
conv.s.v
push.d 3
conv.d.v
call.i leaf_ge argc=2
call.i show_debug_message argc=1
popz.v
push.v $k1$ scope=local
push.d 1
add.d.v
pop.v.v $k1$ scope=local
push.v $k1$ scope=local
push.d 2
set.d.v lt
bt l1
; leaf_ge(int64 5, 9), twice
push.d 0
conv.d.v
pop.v.v $k2$ scope=local
l2: push.d 9
conv.d.v
push.l 5
conv.l.v
call.i leaf_ge argc=2
call.i show_debug_message argc=1
popz.v
push.v $k2$ scope=local
push.d 1
add.d.v
pop.v.v $k2$ scope=local
push.v $k2$ scope=local
push.d 2
set.d.v lt
bt l2
; leaf_ge(true, 9), twice
push.d 0
conv.d.v
pop.v.v $k3$ scope=local
l3: push.d 9
conv.d.v
push.d 1
conv.d.v
call.i bool argc=1
call.i leaf_ge argc=2
call.i show_debug_message argc=1
popz.v
push.v $k3$ scope=local
push.d 1
add.d.v
pop.v.v $k3$ scope=local
push.v $k3$ scope=local
push.d 2
set.d.v lt
bt l3
; leaf_lt(1), twice
push.d 0
conv.d.v
pop.v.v $k4$ scope=local
l4: push.d 1
conv.d.v
call.i leaf_lt argc=1
call.i show_debug_message argc=1
popz.v
push.v $k4$ scope=local
push.d 1
add.d.v
pop.v.v $k4$ scope=local
push.v $k4$ scope=local
push.d 2
set.d.v lt
bt l4
; leaf_lt(5), twice
push.d 0
conv.d.v
pop.v.v $k5$ scope=local
l5: push.d 5
conv.d.v
call.i leaf_lt argc=1
call.i show_debug_message argc=1
popz.v
push.v $k5$ scope=local
push.d 1
add.d.v
pop.v.v $k5$ scope=local
push.v $k5$ scope=local
push.d 2
set.d.v lt
bt l5
; leaf_lt(false), twice
push.d 0
conv.d.v
pop.v.v $k6$ scope=local
l6: push.d 0
conv.d.v
call.i bool argc=1
call.i leaf_lt argc=1
call.i show_debug_message argc=1
popz.v
push.v $k6$ scope=local
push.d 1
add.d.v
pop.v.v $k6$ scope=local
push.v $k6$ scope=local
push.d 2
set.d.v lt
bt l6
