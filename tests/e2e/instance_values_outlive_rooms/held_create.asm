; first game: hold self in a global, an array, a struct and a ds_map, then go to r1
push.v $phase$ scope=global
push.i 0
set.i.v eq
bf restarted
call.i @@This@@ argc=0
pop.v.v $t$ scope=global
call.i @@This@@ argc=0
call.i @@NewTKLArray@@ argc=1
pop.v.v $a$ scope=global
call.i @@This@@ argc=0
push.s "who"
conv.s.v
call.i @@NewObject@@ argc=2
pop.v.v $s$ scope=global
call.i ds_map_create argc=0
pop.v.v $m$ scope=global
call.i @@This@@ argc=0
push.s "who"
conv.s.v
push.v $m$ scope=global
call.i ds_map_add argc=3
popz.v
; show "held" + typeof(t) + " " + typeof(a[0]) + " " + typeof(s.who) + " " + typeof(m[? "who"])
push.s "held "
conv.s.v
push.v $t$ scope=global
call.i @@typeof@@ argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.d 0
conv.d.v
push.v $a$ scope=global
call.i array_get argc=2
call.i @@typeof@@ argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.v $s$ scope=global
push.v $who$ scope=-9
call.i @@typeof@@ argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.s "who"
conv.s.v
push.v $m$ scope=global
call.i ds_map_find_value argc=2
call.i @@typeof@@ argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 1
conv.i.v
call.i room_goto argc=1
popz.v
b done
restarted:
; show "restarted" + typeof(t) + " " + typeof(a[0]) + " " + typeof(s.who) + " " + typeof(m[? "who"])
push.s "restarted "
conv.s.v
push.v $t$ scope=global
call.i @@typeof@@ argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.d 0
conv.d.v
push.v $a$ scope=global
call.i array_get argc=2
call.i @@typeof@@ argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.v $s$ scope=global
push.v $who$ scope=-9
call.i @@typeof@@ argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.s "who"
conv.s.v
push.v $m$ scope=global
call.i ds_map_find_value argc=2
call.i @@typeof@@ argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
done: push.i 0
conv.i.v
popz.v
