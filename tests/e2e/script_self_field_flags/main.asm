; C = scr_c; C.prototype.bump = scr_bump; o = new C()
push.i 100000
conv.i.v
call.i @@script_ref@@ argc=1
pop.v.v $C$ scope=global
push.i 100001
conv.i.v
call.i @@script_ref@@ argc=1
push.v $C$ scope=global
push.v $prototype$ scope=-9
pop.v.v $bump$ scope=-9
push.v $C$ scope=global
call.i @@new@@ argc=1
pop.v.v $o$ scope=global
; o.bump(4)
push.d 4
conv.d.v
push.v $o$ scope=global
dup.v 0
push.v $bump$ scope=-9
call.v argc=1
popz.v
; show Object.keys(o).join(), o.a, o.b, o.c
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
push.v $a$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $b$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $c$ scope=-9
call.i show_debug_message argc=1
popz.v
; o.bump(5) twice from one call site, then the same again
push.d 0
conv.d.v
pop.v.v $i$ scope=global
top: push.v $i$ scope=global
push.d 2
set.d.v lt
bf done
push.d 5
conv.d.v
push.v $o$ scope=global
dup.v 0
push.v $bump$ scope=-9
call.v argc=1
popz.v
push.v $i$ scope=global
push.d 1
add.d.v
pop.v.v $i$ scope=global
b top
; show Object.keys(o).join(), o.a, o.b, o.c
done: push.v $o$ scope=global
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
push.v $a$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $b$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $c$ scope=-9
call.i show_debug_message argc=1
popz.v
