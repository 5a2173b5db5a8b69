; rx = new RegExp("((a+))(x)?"); m = rx.exec("aaa")
push.s "((a+))(x)?"
conv.s.v
push.v $RegExp$ scope=global
call.i @@new@@ argc=2
pop.v.v $rx$ scope=global
push.s "aaa"
conv.s.v
push.v $rx$ scope=global
dup.v 0
push.v $exec$ scope=-9
call.v argc=1
pop.v.v $m$ scope=global
; show m.join("|"), typeof m[3]
push.s "|"
conv.s.v
push.v $m$ scope=global
dup.v 0
push.v $join$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
push.d 3
conv.d.v
push.v $m$ scope=global
push.v $k$ scope=-10
call.i @@typeof@@ argc=1
call.i show_debug_message argc=1
popz.v
; s = m[1] + "b"; m[2] = m[2] + "c"; show s, m[0], m[1], m[2]
push.d 1
conv.d.v
push.v $m$ scope=global
push.v $k$ scope=-10
push.s "b"
conv.s.v
add.v.v
pop.v.v $s$ scope=global
push.d 2
conv.d.v
push.v $m$ scope=global
push.v $k$ scope=-10
push.s "c"
conv.s.v
add.v.v
push.d 2
conv.d.v
push.v $m$ scope=global
pop.v.v $k$ scope=-10
push.v $s$ scope=global
call.i show_debug_message argc=1
popz.v
push.s "|"
conv.s.v
push.v $m$ scope=global
dup.v 0
push.v $join$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
; t = "ab" + "cd"; 20 times t += "xy"; show string_length(t), string_copy(t, 1, 6), string_copy(t, 41, 4)
push.s "ab"
conv.s.v
push.s "cd"
conv.s.v
add.v.v
pop.v.v $t$ scope=global
push.d 0
conv.d.v
pop.v.v $i$ scope=global
append: push.v $i$ scope=global
push.d 20
conv.d.v
set.v.v lt
bf appended
push.v $t$ scope=global
push.s "xy"
conv.s.v
add.v.v
pop.v.v $t$ scope=global
push.v $i$ scope=global
push.d 1
conv.d.v
add.v.v
pop.v.v $i$ scope=global
b append
appended: push.v $t$ scope=global
call.i string_length argc=1
call.i show_debug_message argc=1
popz.v
push.d 6
conv.d.v
push.d 1
conv.d.v
push.v $t$ scope=global
call.i string_copy argc=3
call.i show_debug_message argc=1
popz.v
push.d 4
conv.d.v
push.d 41
conv.d.v
push.v $t$ scope=global
call.i string_copy argc=3
call.i show_debug_message argc=1
popz.v
; o = new Object(); for (i = 0; i < 40; i++) o["k" + string(i)] = i * 2
push.v $Object$ scope=global
call.i @@new@@ argc=1
pop.v.v $o$ scope=global
push.d 0
conv.d.v
pop.v.v $i$ scope=global
grow: push.v $i$ scope=global
push.d 40
conv.d.v
set.v.v lt
bf grown
push.v $i$ scope=global
push.d 2
conv.d.v
mul.v.v
push.s "k"
conv.s.v
push.v $i$ scope=global
call.i string argc=1
add.v.v
push.v $o$ scope=global
pop.v.v $k$ scope=-10
push.v $i$ scope=global
push.d 1
conv.d.v
add.v.v
pop.v.v $i$ scope=global
b grow
; show Object.keys(o).join(","), o.k0, o.k5, o.k39
grown: push.s ","
conv.s.v
push.v $o$ scope=global
push.v $Object$ scope=global
dup.v 0
push.v $keys$ scope=-9
call.v argc=1
dup.v 0
push.v $join$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $k0$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $k5$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $k39$ scope=-9
call.i show_debug_message argc=1
popz.v
