; rx = new RegExp("(a)(x)?(b)"); m = rx.exec("zzab")
push.s "(a)(x)?(b)"
conv.s.v
push.v $RegExp$ scope=global
call.i @@new@@ argc=2
pop.v.v $rx$ scope=global
push.s "zzab"
conv.s.v
push.v $rx$ scope=global
dup.v 0
push.v $exec$ scope=-9
call.v argc=1
pop.v.v $m$ scope=global
; show m[0], typeof m[2], m[3], m.length, m.index, m.input, rx.lastIndex
push.d 0
conv.d.v
push.v $m$ scope=global
push.v $k$ scope=-10
call.i show_debug_message argc=1
popz.v
push.d 2
conv.d.v
push.v $m$ scope=global
push.v $k$ scope=-10
call.i @@typeof@@ argc=1
call.i show_debug_message argc=1
popz.v
push.d 3
conv.d.v
push.v $m$ scope=global
push.v $k$ scope=-10
call.i show_debug_message argc=1
popz.v
push.v $m$ scope=global
push.v $length$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $m$ scope=global
push.v $index$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $m$ scope=global
push.v $input$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $rx$ scope=global
push.v $lastIndex$ scope=-9
call.i show_debug_message argc=1
popz.v
; show Object.keys(m).join(","), Object.getOwnPropertyNames(m).join(",")
push.s ","
conv.s.v
push.v $m$ scope=global
push.v $Object$ scope=global
dup.v 0
push.v $keys$ scope=-9
call.v argc=1
dup.v 0
push.v $join$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
push.s ","
conv.s.v
push.v $m$ scope=global
push.v $Object$ scope=global
dup.v 0
push.v $getOwnPropertyNames$ scope=-9
call.v argc=1
dup.v 0
push.v $join$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
; m.index = 7; delete m.input; show m.index, typeof m.input, Object.keys(m).join(",")
push.d 7
conv.d.v
push.v $m$ scope=global
pop.v.v $index$ scope=-9
push.v $m$ scope=global
pop.v.~ $input$ scope=-9
popz.v
push.v $m$ scope=global
push.v $index$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $m$ scope=global
push.v $input$ scope=-9
call.i @@typeof@@ argc=1
call.i show_debug_message argc=1
popz.v
push.s ","
conv.s.v
push.v $m$ scope=global
push.v $Object$ scope=global
dup.v 0
push.v $keys$ scope=-9
call.v argc=1
dup.v 0
push.v $join$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
; m.length = 2; show m.join("|"), m.length
push.d 2
conv.d.v
push.v $m$ scope=global
pop.v.v $length$ scope=-9
push.s "|"
conv.s.v
push.v $m$ scope=global
dup.v 0
push.v $join$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
push.v $m$ scope=global
push.v $length$ scope=-9
call.i show_debug_message argc=1
popz.v
; g = new RegExp("o", "g"); g.lastIndex = 3; m = g.exec("foo boo"); show m.index, g.lastIndex
push.s "g"
conv.s.v
push.s "o"
conv.s.v
push.v $RegExp$ scope=global
call.i @@new@@ argc=3
pop.v.v $g$ scope=global
push.d 3
conv.d.v
push.v $g$ scope=global
pop.v.v $lastIndex$ scope=-9
push.s "foo boo"
conv.s.v
push.v $g$ scope=global
dup.v 0
push.v $exec$ scope=-9
call.v argc=1
pop.v.v $m$ scope=global
push.v $m$ scope=global
push.v $index$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $g$ scope=global
push.v $lastIndex$ scope=-9
call.i show_debug_message argc=1
popz.v
; g.lastIndex = 100; show g.exec("foo boo") === null, g.lastIndex
push.d 100
conv.d.v
push.v $g$ scope=global
pop.v.v $lastIndex$ scope=-9
push.s "foo boo"
conv.s.v
push.v $g$ scope=global
dup.v 0
push.v $exec$ scope=-9
call.v argc=1
call.i @@typeof@@ argc=1
call.i show_debug_message argc=1
popz.v
push.v $g$ scope=global
push.v $lastIndex$ scope=-9
call.i show_debug_message argc=1
popz.v
; a group past the ones that took part at the end: show typeof new RegExp("a(b)?c").exec("xac")[1]
push.d 1
conv.d.v
push.s "xac"
conv.s.v
push.s "a(b)?c"
conv.s.v
push.v $RegExp$ scope=global
call.i @@new@@ argc=2
dup.v 0
push.v $exec$ scope=-9
call.v argc=1
push.v $k$ scope=-10
call.i @@typeof@@ argc=1
call.i show_debug_message argc=1
popz.v
