; g = new RegExp("a", "g"); g.lastIndex = "2"; m = g.exec("aaaa"); show m.index, g.lastIndex, typeof g.lastIndex
push.s "g"
conv.s.v
push.s "a"
conv.s.v
push.v $RegExp$ scope=global
call.i @@new@@ argc=3
pop.v.v $g$ scope=global
push.s "2"
conv.s.v
push.v $g$ scope=global
pop.v.v $lastIndex$ scope=-9
push.s "aaaa"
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
push.v $g$ scope=global
push.v $lastIndex$ scope=-9
call.i @@typeof@@ argc=1
call.i show_debug_message argc=1
popz.v
; n = new RegExp("a"); n.lastIndex = "5"; m = n.exec("baa"); show m.index, n.lastIndex
push.s "a"
conv.s.v
push.v $RegExp$ scope=global
call.i @@new@@ argc=2
pop.v.v $n$ scope=global
push.s "5"
conv.s.v
push.v $n$ scope=global
pop.v.v $lastIndex$ scope=-9
push.s "baa"
conv.s.v
push.v $n$ scope=global
dup.v 0
push.v $exec$ scope=-9
call.v argc=1
pop.v.v $m$ scope=global
push.v $m$ scope=global
push.v $index$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $n$ scope=global
push.v $lastIndex$ scope=-9
call.i show_debug_message argc=1
popz.v
; n.lastIndex = "x"; show typeof n.exec("bbb"), n.lastIndex
push.s "x"
conv.s.v
push.v $n$ scope=global
pop.v.v $lastIndex$ scope=-9
push.s "bbb"
conv.s.v
push.v $n$ scope=global
dup.v 0
push.v $exec$ scope=-9
call.v argc=1
call.i @@typeof@@ argc=1
call.i show_debug_message argc=1
popz.v
push.v $n$ scope=global
push.v $lastIndex$ scope=-9
call.i show_debug_message argc=1
popz.v
