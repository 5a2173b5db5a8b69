; o = {a: 1, b: 2}
push.d 2
conv.d.v
push.s "b"
conv.s.v
push.d 1
conv.d.v
push.s "a"
conv.s.v
call.i @@NewObject@@ argc=4
pop.v.v $o$ scope=global
; show delete o.a, typeof o.a
push.v $o$ scope=global
pop.v.~ $a$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $a$ scope=-9
call.i @@typeof@@ argc=1
call.i show_debug_message argc=1
popz.v
; show delete o["b"], typeof o.b, Object.keys(o).length
push.s "b"
conv.s.v
push.v $o$ scope=global
popv.v.~ scope=-10
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $b$ scope=-9
call.i @@typeof@@ argc=1
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $Object$ scope=global
dup.v 0
push.v $keys$ scope=-9
call.v argc=1
push.v $length$ scope=-9
call.i show_debug_message argc=1
popz.v
; f = Object.freeze({c: 3}); show delete f.c, f.c, delete f["c"], f.c
push.d 3
conv.d.v
push.s "c"
conv.s.v
call.i @@NewObject@@ argc=2
push.v $Object$ scope=global
dup.v 0
push.v $freeze$ scope=-9
call.v argc=1
pop.v.v $f$ scope=global
push.v $f$ scope=global
pop.v.~ $c$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $f$ scope=global
push.v $c$ scope=-9
call.i show_debug_message argc=1
popz.v
push.s "c"
conv.s.v
push.v $f$ scope=global
pop.v.~ $c$ scope=-10
call.i show_debug_message argc=1
popz.v
push.v $f$ scope=global
push.v $c$ scope=-9
call.i show_debug_message argc=1
popz.v
; a store of an unset value
call.i scr_unset_store argc=0
call.i show_debug_message argc=1
popz.v
; "below"; scr_empty("x", "y", "z") gives 0 in their place; show it, then "below"
push.s "below"
conv.s.v
push.s "z"
conv.s.v
push.s "y"
conv.s.v
push.s "x"
conv.s.v
call.i scr_empty argc=3
call.i show_debug_message argc=1
popz.v
call.i show_debug_message argc=1
popz.v
