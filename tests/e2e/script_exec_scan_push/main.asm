; rx = new RegExp("([a-zé]+)([0-9]*)", "g"); s = "ab12 éx3 cd,q"
push.s "g"
conv.s.v
push.s "([a-zé]+)([0-9]*)"
conv.s.v
push.v $RegExp$ scope=global
call.i @@new@@ argc=3
pop.v.v $rx$ scope=global
push.s "ab12 éx3 cd,q"
conv.s.v
pop.v.v $s$ scope=global
; while ((m = rx.exec(s)) && rx.lastIndex != 0) show m.join("|"), m.index, rx.lastIndex
scan: push.v $s$ scope=global
push.v $rx$ scope=global
dup.v 0
push.v $exec$ scope=-9
call.v argc=1
pop.v.v $m$ scope=global
push.v $rx$ scope=global
push.v $lastIndex$ scope=-9
push.d 0
conv.d.v
set.v.v eq
bt scanned
push.s "|"
conv.s.v
push.v $m$ scope=global
dup.v 0
push.v $join$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
push.v $m$ scope=global
push.v $index$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $rx$ scope=global
push.v $lastIndex$ scope=-9
call.i show_debug_message argc=1
popz.v
b scan
; after the failed search lastIndex is 0
scanned: push.v $rx$ scope=global
push.v $lastIndex$ scope=-9
call.i show_debug_message argc=1
popz.v
; a = []; for (i = 0; i < 3000; i++) r = a.push(i * 2)
call.i @@NewArray@@ argc=0
pop.v.v $a$ scope=global
push.d 0
conv.d.v
pop.v.v $i$ scope=global
fill: push.v $i$ scope=global
push.d 3000
conv.d.v
set.v.v lt
bf filled
push.v $i$ scope=global
push.d 2
conv.d.v
mul.v.v
push.v $a$ scope=global
dup.v 0
push.v $push$ scope=-9
call.v argc=1
pop.v.v $r$ scope=global
push.v $i$ scope=global
push.d 1
conv.d.v
add.v.v
pop.v.v $i$ scope=global
b fill
; show r, a.length, a[0], a[1500], a[2999]
filled: push.v $r$ scope=global
call.i show_debug_message argc=1
popz.v
push.v $a$ scope=global
push.v $length$ scope=-9
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
push.v $a$ scope=global
push.v $k$ scope=-10
call.i show_debug_message argc=1
popz.v
push.d 1500
conv.d.v
push.v $a$ scope=global
push.v $k$ scope=-10
call.i show_debug_message argc=1
popz.v
push.d 2999
conv.d.v
push.v $a$ scope=global
push.v $k$ scope=-10
call.i show_debug_message argc=1
popz.v
