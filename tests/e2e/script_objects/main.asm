; o = {a: 1, b: "two"}; show o.a, o.b, typeof o
push.s "two"
conv.s.v
push.s "b"
conv.s.v
push.d 1
conv.d.v
push.s "a"
conv.s.v
call.i @@NewObject@@ argc=4
pop.v.v $o$ scope=global
push.v $o$ scope=global
push.v $a$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $b$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
call.i @@typeof@@ argc=1
call.i show_debug_message argc=1
popz.v
; typeof of a number, null and a never-assigned member
push.d 3
conv.d.v
call.i @@typeof@@ argc=1
call.i show_debug_message argc=1
popz.v
call.i @@Null@@ argc=0
call.i @@typeof@@ argc=1
call.i show_debug_message argc=1
popz.v
; e = TypeError("x") called; show e.message, e.name, e instanceof TypeError
push.s "x"
conv.s.v
push.v $TypeError$ scope=global
dup.v 0
call.v argc=1
pop.v.v $e$ scope=global
push.v $e$ scope=global
push.v $message$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $e$ scope=global
push.v $name$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $e$ scope=global
push.v $TypeError$ scope=global
call.i @@instanceof@@ argc=2
call.i show_debug_message argc=1
popz.v
; f = new TypeError("y"); show f.toString()
push.s "y"
conv.s.v
push.v $TypeError$ scope=global
call.i @@new@@ argc=2
pop.v.v $f$ scope=global
push.v $f$ scope=global
dup.v 0
push.v $toString$ scope=-9
call.v argc=0
call.i show_debug_message argc=1
popz.v
; Error().toString() is "Error"
push.v $Error$ scope=global
dup.v 0
call.v argc=0
dup.v 0
push.v $toString$ scope=-9
call.v argc=0
call.i show_debug_message argc=1
popz.v
; a TypeError of new 5 caught: its message
call.i scr_catch argc=0
call.i show_debug_message argc=1
popz.v
; comparisons: "0x10" == 16, 1 < "2", "b" < "a", o == o, 3 === "3"
push.s "0x10"
conv.s.v
push.d 16
conv.d.v
set.v.v 12
conv.b.v
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
push.s "2"
conv.s.v
set.v.v 7
conv.b.v
call.i show_debug_message argc=1
popz.v
push.s "b"
conv.s.v
push.s "a"
conv.s.v
set.v.v 7
conv.b.v
call.i show_debug_message argc=1
popz.v
push.d 3
conv.d.v
push.s "3"
conv.s.v
set.v.v 14
conv.b.v
call.i show_debug_message argc=1
popz.v
; arr = [10, 20, 30] as an Array object; for (k in arr) and for (k in "ab") show k
push.d 30
conv.d.v
push.d 20
conv.d.v
push.d 10
conv.d.v
call.i @@NewArray@@ argc=3
pop.v.v $arr$ scope=global
push.s "ab"
conv.s.v
call.i @@ForInIterator@@ argc=1
pop.v.v $it$ scope=global
push.v $it$ scope=global
call.i @@ForInIteratorGetNext@@ argc=1
call.i show_debug_message argc=1
popz.v
push.v $it$ scope=global
call.i @@ForInIteratorGetNext@@ argc=1
call.i show_debug_message argc=1
popz.v
push.v $it$ scope=global
call.i @@ForInIteratorGetNext@@ argc=1
call.i @@typeof@@ argc=1
call.i show_debug_message argc=1
popz.v
push.v $it$ scope=global
call.i @@ForInIteratorDelete@@ argc=1
popz.v
; for (k in null) makes no iterator
call.i @@Null@@ argc=0
call.i @@ForInIterator@@ argc=1
call.i @@typeof@@ argc=1
call.i show_debug_message argc=1
popz.v
