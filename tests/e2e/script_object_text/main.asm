; show [1, 2, 3]
push.d 3
conv.d.v
push.d 2
conv.d.v
push.d 1
conv.d.v
call.i @@NewArray@@ argc=3
call.i show_debug_message argc=1
popz.v
; show string({})
call.i @@NewObject@@ argc=0
call.i string argc=1
call.i show_debug_message argc=1
popz.v
; show "[" + string(new Error("boom")) + "]"
push.s "["
conv.s.v
push.s "boom"
conv.s.v
push.v $Error$ scope=global
call.i @@new@@ argc=2
call.i string argc=1
add.v.v
push.s "]"
conv.s.v
add.v.v
call.i show_debug_message argc=1
popz.v
; show JSON.parse("[10,20,30]")
push.s "[10,20,30]"
conv.s.v
push.v $JSON$ scope=global
dup.v 0
push.v $parse$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
; show {toString: scr_text_self}: "<" + (itself, already being printed: nothing) + ">"
push.i 100000
conv.i.v
call.i @@script_ref@@ argc=1
push.s "toString"
conv.s.v
call.i @@NewObject@@ argc=2
call.i show_debug_message argc=1
popz.v
; show "[" + string({toString: scr_returns_self}) + "]"
push.s "["
conv.s.v
push.i 100001
conv.i.v
call.i @@script_ref@@ argc=1
push.s "toString"
conv.s.v
call.i @@NewObject@@ argc=2
call.i string argc=1
add.v.v
push.s "]"
conv.s.v
add.v.v
call.i show_debug_message argc=1
popz.v
; thrower = {toString: scr_throws}; show scr_catch()
push.i 100002
conv.i.v
call.i @@script_ref@@ argc=1
push.s "toString"
conv.s.v
call.i @@NewObject@@ argc=2
pop.v.v $thrower$ scope=global
call.i scr_catch argc=0
call.i show_debug_message argc=1
popz.v
push.s "after"
conv.s.v
call.i show_debug_message argc=1
popz.v
