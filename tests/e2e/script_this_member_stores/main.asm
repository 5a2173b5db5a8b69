; C = scr_c; C.prototype.add = scr_add; o = new C()
push.i 100000
conv.i.v
call.i @@script_ref@@ argc=1
pop.v.v $C$ scope=global
push.i 100001
conv.i.v
call.i @@script_ref@@ argc=1
push.v $C$ scope=global
push.v $prototype$ scope=-9
pop.v.v $add$ scope=-9
push.v $C$ scope=global
call.i @@new@@ argc=1
pop.v.v $o$ scope=global
; o.add(4) three times from one call site; show the keys, o.total, o.last
push.d 0
conv.d.v
pop.v.v $i$ scope=global
a: push.v $i$ scope=global
push.d 3
set.d.v lt
bf a_end
push.d 4
conv.d.v
push.v $o$ scope=global
dup.v 0
push.v $add$ scope=-9
call.v argc=1
popz.v
push.v $i$ scope=global
push.d 1
add.d.v
pop.v.v $i$ scope=global
b a
a_end: push.d 0
popz.d
push.v $o$ scope=global
push.v $Object$ scope=global
dup.v 0
push.v $keys$ scope=-9
call.v argc=1
dup.v 0
push.v $join$ scope=-9
call.v argc=0
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $total$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $last$ scope=-9
call.i show_debug_message argc=1
popz.v
; Object.freeze(o); o.add(5) twice: the frozen fields keep their values
push.v $o$ scope=global
push.v $Object$ scope=global
dup.v 0
push.v $freeze$ scope=-9
call.v argc=1
popz.v
push.d 0
conv.d.v
pop.v.v $i$ scope=global
b: push.v $i$ scope=global
push.d 2
set.d.v lt
bf b_end
push.d 5
conv.d.v
push.v $o$ scope=global
dup.v 0
push.v $add$ scope=-9
call.v argc=1
popz.v
push.v $i$ scope=global
push.d 1
add.d.v
pop.v.v $i$ scope=global
b b
b_end: push.d 0
popz.d
push.v $o$ scope=global
push.v $Object$ scope=global
dup.v 0
push.v $keys$ scope=-9
call.v argc=1
dup.v 0
push.v $join$ scope=-9
call.v argc=0
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $total$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $last$ scope=-9
call.i show_debug_message argc=1
popz.v
