; o = {}
call.i @@NewObject@@ argc=0
pop.v.v $o$ scope=global
; o.gamma = 7
push.d 7
conv.d.v
push.v $o$ scope=global
pop.v.v $gamma$ scope=-9
; o["k"] = "five"
push.s "five"
conv.s.v
push.s "k"
conv.s.v
push.v $o$ scope=global
pop.v.v $k$ scope=-10
; o.delta = "d", the scope pushed before the store
push.s "d"
conv.s.v
push.v $o$ scope=global
push.i.e -9
pop.v.v $delta$ scope=stack
; o["e"] = 2.5 through popv
push.d 2.5
conv.d.v
push.s "e"
conv.s.v
push.v $o$ scope=global
popv.v.v scope=-10
; o.zeta = 9 with the value on top of the object
push.v $o$ scope=global
push.d 9
conv.d.v
pop.i.v $zeta$ scope=-9
; o.eta = 1.5 and o["theta"] = "t" with typed values under the object
push.d 1.5
push.v $o$ scope=global
pop.v.d $eta$ scope=-9
push.s "t"
push.s "theta"
conv.s.v
push.v $o$ scope=global
pop.v.s $theta$ scope=-10
push.v $o$ scope=global
push.v $eta$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $theta$ scope=-9
call.i show_debug_message argc=1
popz.v
; show o.gamma, o.k, o.delta, o.e, o.zeta, o["gamma"]
push.v $o$ scope=global
push.v $gamma$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $k$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $delta$ scope=-9
call.i show_debug_message argc=1
popz.v
push.s "e"
conv.s.v
push.v $o$ scope=global
push.v $e$ scope=-10
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $zeta$ scope=-9
call.i show_debug_message argc=1
popz.v
push.s "gamma"
conv.s.v
push.v $o$ scope=global
push.v $gamma$ scope=-10
call.i show_debug_message argc=1
popz.v
; a = [1, 2, 3]; a[1] = "x"; a.length = 2; show a.length, a[1]
push.d 3
conv.d.v
push.d 2
conv.d.v
push.d 1
conv.d.v
call.i @@NewArray@@ argc=3
pop.v.v $a$ scope=global
push.s "x"
conv.s.v
push.d 1
conv.d.v
push.v $a$ scope=global
pop.v.v $k$ scope=-10
push.d 2
conv.d.v
push.v $a$ scope=global
pop.v.v $length$ scope=-9
push.v $a$ scope=global
push.v $length$ scope=-9
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
push.v $a$ scope=global
push.v $k$ scope=-10
call.i show_debug_message argc=1
popz.v
