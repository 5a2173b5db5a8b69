; global.a = [{v: 10}, {v: 20}, [{v: 30}]]; global.n = 0
push.d 30
conv.d.v
push.s "v"
conv.s.v
call.i @@NewObject@@ argc=2
call.i @@NewTKLArray@@ argc=1
push.d 20
conv.d.v
push.s "v"
conv.s.v
call.i @@NewObject@@ argc=2
push.d 10
conv.d.v
push.s "v"
conv.s.v
call.i @@NewObject@@ argc=2
call.i @@NewTKLArray@@ argc=3
pop.v.v $a$ scope=global
push.d 0
conv.d.v
pop.v.v $n$ scope=global
