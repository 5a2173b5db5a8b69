; show typeof Object.prototype
push.v $Object$ scope=global
push.v $prototype$ scope=-9
call.i @@typeof@@ argc=1
call.i show_debug_message argc=1
popz.v
; show Object.getPrototypeOf({}) == Object.prototype
call.i @@NewObject@@ argc=0
push.v $Object$ scope=global
dup.v 0
push.v $getPrototypeOf$ scope=-9
call.v argc=1
push.v $Object$ scope=global
push.v $prototype$ scope=-9
set.v.v eq
conv.b.v
call.i show_debug_message argc=1
popz.v
; show String.prototype.charAt.call("abc", 1)
push.d 1
conv.d.v
push.s "abc"
conv.s.v
push.v $String$ scope=global
push.v $prototype$ scope=-9
push.v $charAt$ scope=-9
dup.v 0
push.v $call$ scope=-9
call.v argc=2
call.i show_debug_message argc=1
popz.v
; P = scr_p; C = scr_c; P.prototype.hello = scr_hello
push.i 100000
conv.i.v
call.i @@script_ref@@ argc=1
pop.v.v $P$ scope=global
push.i 100002
conv.i.v
call.i @@script_ref@@ argc=1
pop.v.v $C$ scope=global
push.i 100001
conv.i.v
call.i @@script_ref@@ argc=1
push.v $P$ scope=global
push.v $prototype$ scope=-9
pop.v.v $hello$ scope=-9
; C.prototype = Object.create(P["prototype"])
push.s "prototype"
conv.s.v
push.v $P$ scope=global
push.v $k$ scope=-10
push.v $Object$ scope=global
dup.v 0
push.v $create$ scope=-9
call.v argc=1
push.v $C$ scope=global
pop.v.v $prototype$ scope=-9
; c = new C(); show c.hello(), c instanceof P, c instanceof C
push.v $C$ scope=global
call.i @@new@@ argc=1
pop.v.v $c$ scope=global
push.v $c$ scope=global
dup.v 0
push.v $hello$ scope=-9
call.v argc=0
call.i show_debug_message argc=1
popz.v
push.v $c$ scope=global
push.v $P$ scope=global
call.i @@instanceof@@ argc=2
call.i show_debug_message argc=1
popz.v
push.v $c$ scope=global
push.v $C$ scope=global
call.i @@instanceof@@ argc=2
call.i show_debug_message argc=1
popz.v
; D = scr_c; D["prototype"] = P.prototype; show new D() instanceof P
push.i 100002
conv.i.v
call.i @@script_ref@@ argc=1
pop.v.v $D$ scope=global
push.v $P$ scope=global
push.v $prototype$ scope=-9
push.s "prototype"
conv.s.v
push.v $D$ scope=global
pop.v.v $k$ scope=-10
push.v $D$ scope=global
call.i @@new@@ argc=1
push.v $P$ scope=global
call.i @@instanceof@@ argc=2
call.i show_debug_message argc=1
popz.v
; show Object.keys(new P()).join()
push.v $P$ scope=global
call.i @@new@@ argc=1
push.v $Object$ scope=global
dup.v 0
push.v $keys$ scope=-9
call.v argc=1
dup.v 0
push.v $join$ scope=-9
call.v argc=0
call.i show_debug_message argc=1
popz.v
; arr = []; show typeof arr.prototype; arr.prototype = 5; show arr.prototype, arr.constructor == Array
call.i @@NewArray@@ argc=0
pop.v.v $arr$ scope=global
push.v $arr$ scope=global
push.v $prototype$ scope=-9
call.i @@typeof@@ argc=1
call.i show_debug_message argc=1
popz.v
push.d 5
conv.d.v
push.v $arr$ scope=global
pop.v.v $prototype$ scope=-9
push.v $arr$ scope=global
push.v $prototype$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $arr$ scope=global
push.v $constructor$ scope=-9
push.v $Array$ scope=global
set.v.v eq
conv.b.v
call.i show_debug_message argc=1
popz.v
