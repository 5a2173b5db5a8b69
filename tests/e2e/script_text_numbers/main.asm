; s = new String("héllo"); show s.length and s.toUpperCase()
push.s "héllo"
conv.s.v
push.v $String$ scope=global
call.i @@new@@ argc=2
pop.v.v $s$ scope=global
push.v $s$ scope=global
push.v $length$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $s$ scope=global
dup.v 0
push.v $toUpperCase$ scope=-9
call.v argc=0
call.i show_debug_message argc=1
popz.v
; show new String("a1b2c").split(new RegExp("([0-9])")).join("|")
push.s "a1b2c"
conv.s.v
push.v $String$ scope=global
call.i @@new@@ argc=2
pop.v.v $t$ scope=global
push.s "|"
conv.s.v
push.s "([0-9])"
conv.s.v
push.v $RegExp$ scope=global
call.i @@new@@ argc=2
push.v $t$ scope=global
dup.v 0
push.v $split$ scope=-9
call.v argc=1
dup.v 0
push.v $join$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
; show new String("aXbX").replace(new RegExp("X", "g"), "[$&]")
push.s "aXbX"
conv.s.v
push.v $String$ scope=global
call.i @@new@@ argc=2
pop.v.v $u$ scope=global
push.s "[$&]"
conv.s.v
push.s "g"
conv.s.v
push.s "X"
conv.s.v
push.v $RegExp$ scope=global
call.i @@new@@ argc=3
push.v $u$ scope=global
dup.v 0
push.v $replace$ scope=-9
call.v argc=2
call.i show_debug_message argc=1
popz.v
; show new RegExp("b").exec("éb").index (bytes)
push.s "b"
conv.s.v
push.v $RegExp$ scope=global
call.i @@new@@ argc=2
pop.v.v $rx$ scope=global
push.s "éb"
conv.s.v
push.v $rx$ scope=global
dup.v 0
push.v $exec$ scope=-9
call.v argc=1
push.v $index$ scope=-9
call.i show_debug_message argc=1
popz.v
; show rx.lastIndex, rx.toString()
push.v $rx$ scope=global
push.v $lastIndex$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $rx$ scope=global
dup.v 0
push.v $toString$ scope=-9
call.v argc=0
call.i show_debug_message argc=1
popz.v
; show new Number(255).toString(16), new Number(123.45).toExponential()
push.d 255
conv.d.v
push.v $Number$ scope=global
call.i @@new@@ argc=2
pop.v.v $n$ scope=global
push.d 16
conv.d.v
push.v $n$ scope=global
dup.v 0
push.v $toString$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
push.d 123.45
conv.d.v
push.v $Number$ scope=global
call.i @@new@@ argc=2
pop.v.v $m$ scope=global
push.v $m$ scope=global
dup.v 0
push.v $toExponential$ scope=-9
call.v argc=0
call.i show_debug_message argc=1
popz.v
; show Math.max(1, 7, 3), Math.round(2.5), Math.pow(-2, 3)
push.d 3
conv.d.v
push.d 7
conv.d.v
push.d 1
conv.d.v
push.v $Math$ scope=global
dup.v 0
push.v $max$ scope=-9
call.v argc=3
call.i show_debug_message argc=1
popz.v
push.d 2.5
conv.d.v
push.v $Math$ scope=global
dup.v 0
push.v $round$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
push.d 3
conv.d.v
push.d -2
conv.d.v
push.v $Math$ scope=global
dup.v 0
push.v $pow$ scope=-9
call.v argc=2
call.i show_debug_message argc=1
popz.v
; show new Date(Date.UTC(2024, 1, 29, 13, 5, 9, 7)).toISOString(), Date.parse("2001")
push.d 7
conv.d.v
push.d 9
conv.d.v
push.d 5
conv.d.v
push.d 13
conv.d.v
push.d 29
conv.d.v
push.d 1
conv.d.v
push.d 2024
conv.d.v
push.v $Date$ scope=global
dup.v 0
push.v $UTC$ scope=-9
call.v argc=7
push.v $Date$ scope=global
call.i @@new@@ argc=2
pop.v.v $d$ scope=global
push.v $d$ scope=global
dup.v 0
push.v $toISOString$ scope=-9
call.v argc=0
call.i show_debug_message argc=1
popz.v
push.s "2001"
conv.s.v
push.v $Date$ scope=global
dup.v 0
push.v $parse$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
; j = JSON.parse("[true, 20]"); show j.length, JSON.stringify(2.5)
push.s "[true, 20]"
conv.s.v
push.v $JSON$ scope=global
dup.v 0
push.v $parse$ scope=-9
call.v argc=1
pop.v.v $j$ scope=global
push.v $j$ scope=global
push.v $length$ scope=-9
call.i show_debug_message argc=1
popz.v
push.d 2.5
conv.d.v
push.v $JSON$ scope=global
dup.v 0
push.v $stringify$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
; show JSON.stringify(j): the parsed array written back as an array
push.v $j$ scope=global
push.v $JSON$ scope=global
dup.v 0
push.v $stringify$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
