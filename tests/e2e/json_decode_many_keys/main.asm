.string OPEN "{"
.string KEY "\"k"
.string COLON "\": "
.string SEP ", "
.string TAIL "\"nil\": null, \"k5\": 5005, \"sub\": {\"a\": [1, 2, {\"b\": true}]}}"
.locals 8
; t = "{" + "\"k0\": 0, " + ... + "\"k1999\": 1999, " + TAIL
push.s @OPEN
conv.s.v
pop.v.v $t$ scope=local
push.d 0
conv.d.v
pop.v.v $i$ scope=local
t1: push.v $i$ scope=local
push.d 2000
set.d.v lt
bf t2
push.v $t$ scope=local
push.s @KEY
conv.s.v
add.v.v
push.v $i$ scope=local
call.i string argc=1
add.v.v
push.s @COLON
conv.s.v
add.v.v
push.v $i$ scope=local
call.i string argc=1
add.v.v
push.s @SEP
conv.s.v
add.v.v
pop.v.v $t$ scope=local
push.v $i$ scope=local
push.d 1
add.d.v
pop.v.v $i$ scope=local
b t1
t2:
push.v $t$ scope=local
push.s @TAIL
conv.s.v
add.v.v
pop.v.v $t$ scope=local
push.v $t$ scope=local
call.i json_decode argc=1
pop.v.v $m$ scope=local
push.d 0
conv.d.v
pop.v.v $n$ scope=local
push.d 0
conv.d.v
pop.v.v $h$ scope=local
push.v $m$ scope=local
call.i ds_map_find_first argc=1
pop.v.v $k$ scope=local
w1: push.v $k$ scope=local
call.i is_undefined argc=1
conv.v.b
bt w2
push.v $n$ scope=local
push.d 4
set.d.v lt
bf w3
push.v $k$ scope=local
call.i show_debug_message argc=1
popz.v
w3: push.v $h$ scope=local
push.d 31
mul.d.v
push.v $k$ scope=local
push.v $m$ scope=local
call.i ds_map_find_value argc=2
add.v.v
push.d 1000000007
mod.d.v
pop.v.v $h$ scope=local
push.v $k$ scope=local
pop.v.v $last$ scope=local
push.v $n$ scope=local
push.d 1
add.d.v
pop.v.v $n$ scope=local
push.v $k$ scope=local
push.v $m$ scope=local
call.i ds_map_find_next argc=2
pop.v.v $k$ scope=local
b w1
w2:
push.v $n$ scope=local
call.i show_debug_message argc=1
popz.v
push.v $h$ scope=local
call.i show_debug_message argc=1
popz.v
push.v $last$ scope=local
call.i show_debug_message argc=1
popz.v
push.v $last$ scope=local
push.v $m$ scope=local
call.i ds_map_find_previous argc=2
call.i show_debug_message argc=1
popz.v
push.s "k5"
conv.s.v
push.v $m$ scope=local
call.i ds_map_find_value argc=2
call.i show_debug_message argc=1
popz.v
push.s "nil"
conv.s.v
push.v $m$ scope=local
call.i ds_map_exists argc=2
call.i show_debug_message argc=1
popz.v
push.s "sub"
conv.s.v
push.v $m$ scope=local
call.i ds_map_find_value argc=2
call.i json_encode argc=1
call.i show_debug_message argc=1
popz.v
; a key added and another deleted after the decode
push.d 7777
conv.d.v
push.s "late"
conv.s.v
push.v $m$ scope=local
call.i ds_map_add argc=3
popz.v
push.s "k7"
conv.s.v
push.v $m$ scope=local
call.i ds_map_delete argc=2
popz.v
push.d 0
conv.d.v
pop.v.v $n$ scope=local
push.d 0
conv.d.v
pop.v.v $h$ scope=local
push.v $m$ scope=local
call.i ds_map_find_first argc=1
pop.v.v $k$ scope=local
v1: push.v $k$ scope=local
call.i is_undefined argc=1
conv.v.b
bt v2
push.v $n$ scope=local
push.d 4
set.d.v lt
bf v3
push.v $k$ scope=local
call.i show_debug_message argc=1
popz.v
v3: push.v $h$ scope=local
push.d 31
mul.d.v
push.v $k$ scope=local
push.v $m$ scope=local
call.i ds_map_find_value argc=2
add.v.v
push.d 1000000007
mod.d.v
pop.v.v $h$ scope=local
push.v $k$ scope=local
pop.v.v $last$ scope=local
push.v $n$ scope=local
push.d 1
add.d.v
pop.v.v $n$ scope=local
push.v $k$ scope=local
push.v $m$ scope=local
call.i ds_map_find_next argc=2
pop.v.v $k$ scope=local
b v1
v2:
push.v $n$ scope=local
call.i show_debug_message argc=1
popz.v
push.v $h$ scope=local
call.i show_debug_message argc=1
popz.v
push.v $last$ scope=local
call.i show_debug_message argc=1
popz.v
push.v $last$ scope=local
push.v $m$ scope=local
call.i ds_map_find_previous argc=2
call.i show_debug_message argc=1
popz.v
