; for (j = 0; j < 2; j++) { a = j == 0 ? [9].slice(1) : ([9] then a.pop()); the same uses of a }
push.d 0
conv.d.v
pop.v.v $j$ scope=global
round: push.v $j$ scope=global
push.d 2
conv.d.v
set.v.v lt
bf finished
push.d 1
conv.d.v
push.d 9
conv.d.v
call.i @@NewArray@@ argc=1
dup.v 0
push.v $slice$ scope=-9
call.v argc=1
pop.v.v $a$ scope=global
push.v $j$ scope=global
push.d 0
conv.d.v
set.v.v eq
bt made
push.d 9
conv.d.v
call.i @@NewArray@@ argc=1
pop.v.v $a$ scope=global
push.v $a$ scope=global
dup.v 0
push.v $pop$ scope=-9
call.v argc=0
popz.v
; show a.length, JSON.stringify(a)
made: push.v $a$ scope=global
push.v $length$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $a$ scope=global
push.v $JSON$ scope=global
dup.v 0
push.v $stringify$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
; a[2] = "x"; show a.length, a[1], JSON.stringify(a)
push.s "x"
conv.s.v
push.d 2
conv.d.v
push.v $a$ scope=global
pop.v.v $k$ scope=-10
push.v $a$ scope=global
push.v $length$ scope=-9
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
push.v $a$ scope=global
push.v $k$ scope=-10
call.i @@typeof@@ argc=1
call.i show_debug_message argc=1
popz.v
push.v $a$ scope=global
push.v $JSON$ scope=global
dup.v 0
push.v $stringify$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
; a.length = 4; show Object.keys(a).join(), a.sort().join("-"), a.push("p")
push.d 4
conv.d.v
push.v $a$ scope=global
pop.v.v $length$ scope=-9
push.v $a$ scope=global
push.v $Object$ scope=global
dup.v 0
push.v $keys$ scope=-9
call.v argc=1
dup.v 0
push.v $join$ scope=-9
call.v argc=0
call.i show_debug_message argc=1
popz.v
push.s "-"
conv.s.v
push.v $a$ scope=global
dup.v 0
push.v $sort$ scope=-9
call.v argc=0
dup.v 0
push.v $join$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
push.s "p"
conv.s.v
push.v $a$ scope=global
dup.v 0
push.v $push$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
push.v $j$ scope=global
push.d 1
conv.d.v
add.v.v
pop.v.v $j$ scope=global
b round
finished: push.s "done"
conv.s.v
call.i show_debug_message argc=1
popz.v
