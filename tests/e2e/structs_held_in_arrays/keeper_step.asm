; n += 1; some garbage structs every step
push.v $n$ scope=global
push.i 1
add.i.v
pop.v.v $n$ scope=global
push.d 1000
conv.d.v
push.s "v"
conv.s.v
call.i @@NewObject@@ argc=2
popz.v
push.d 1001
conv.d.v
push.s "v"
conv.s.v
call.i @@NewObject@@ argc=2
popz.v
push.d 1002
conv.d.v
push.s "v"
conv.s.v
call.i @@NewObject@@ argc=2
popz.v
push.d 1003
conv.d.v
push.s "v"
conv.s.v
call.i @@NewObject@@ argc=2
popz.v
; step 1: array_set(a, 3, {v: 40})
push.v $n$ scope=global
push.i 1
set.i.v eq
bf not_first
push.d 40
conv.d.v
push.s "v"
conv.s.v
call.i @@NewObject@@ argc=2
push.d 3
conv.d.v
push.v $a$ scope=global
call.i array_set argc=3
popz.v
not_first:
; step 2: array_set(a[2], 1, {v: 50}) (the nested array, through a copy of it)
push.v $n$ scope=global
push.i 2
set.i.v eq
bf not_second
push.d 50
conv.d.v
push.s "v"
conv.s.v
call.i @@NewObject@@ argc=2
push.d 1
conv.d.v
push.d 2
conv.d.v
push.v $a$ scope=global
call.i array_get argc=2
call.i array_set argc=3
popz.v
not_second:
; step 5: read back
push.v $n$ scope=global
push.i 5
set.i.v eq
bf not_fifth
; show "step 5: " + string(a[0].v) + " " + string(a[1].v) + " " + string(a[2][0].v) + " " + string(a[3].v) + " " + string(a[2][1].v)
push.s "step 5: "
conv.s.v
push.d 0
conv.d.v
push.v $a$ scope=global
call.i array_get argc=2
push.v $v$ scope=-9
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.d 1
conv.d.v
push.v $a$ scope=global
call.i array_get argc=2
push.v $v$ scope=-9
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.d 0
conv.d.v
push.d 2
conv.d.v
push.v $a$ scope=global
call.i array_get argc=2
call.i array_get argc=2
push.v $v$ scope=-9
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.d 3
conv.d.v
push.v $a$ scope=global
call.i array_get argc=2
push.v $v$ scope=-9
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.d 1
conv.d.v
push.d 2
conv.d.v
push.v $a$ scope=global
call.i array_get argc=2
call.i array_get argc=2
push.v $v$ scope=-9
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
not_fifth:
; step 40: read back and end
push.v $n$ scope=global
push.i 40
set.i.v eq
bf done
; show "step 40: " + string(a[0].v) + " " + string(a[1].v) + " " + string(a[2][0].v) + " " + string(a[3].v) + " " + string(a[2][1].v)
push.s "step 40: "
conv.s.v
push.d 0
conv.d.v
push.v $a$ scope=global
call.i array_get argc=2
push.v $v$ scope=-9
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.d 1
conv.d.v
push.v $a$ scope=global
call.i array_get argc=2
push.v $v$ scope=-9
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.d 0
conv.d.v
push.d 2
conv.d.v
push.v $a$ scope=global
call.i array_get argc=2
call.i array_get argc=2
push.v $v$ scope=-9
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.d 3
conv.d.v
push.v $a$ scope=global
call.i array_get argc=2
push.v $v$ scope=-9
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.d 1
conv.d.v
push.d 2
conv.d.v
push.v $a$ scope=global
call.i array_get argc=2
call.i array_get argc=2
push.v $v$ scope=-9
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
done: push.i 0
conv.i.v
popz.v
