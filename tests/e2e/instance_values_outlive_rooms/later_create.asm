; show "later" + typeof(t) + " " + typeof(a[0]) + " " + typeof(s.who) + " " + typeof(m[? "who"])
push.s "later "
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
