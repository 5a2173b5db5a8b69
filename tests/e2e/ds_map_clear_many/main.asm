.string DOC "{\"a\": 1, \"b\": 2, \"c\": 3, \"d\": 4, \"e\": 5, \"f\": 6, \"g\": 7, \"h\": 8, \"i\": 9, \"j\": 10, \"sub\": {\"x\": 1}, \"plain\": 0}"
.locals 10
; m = "k0".."k19999" -> "v0".."v19999"
call.i ds_map_create argc=0
pop.v.v $m$ scope=local
push.d 0
conv.d.v
pop.v.v $i$ scope=local
a1: push.v $i$ scope=local
push.d 20000
set.d.v lt
bf a2
push.s "v"
conv.s.v
push.v $i$ scope=local
call.i string argc=1
add.v.v
push.s "k"
conv.s.v
push.v $i$ scope=local
call.i string argc=1
add.v.v
push.v $m$ scope=local
call.i ds_map_add argc=3
popz.v
push.v $i$ scope=local
push.d 1
add.d.v
pop.v.v $i$ scope=local
b a1
a2:
; delete k0, k3, k6, ...
push.d 0
conv.d.v
pop.v.v $i$ scope=local
d1: push.v $i$ scope=local
push.d 20000
set.d.v lt
bf d2
push.s "k"
conv.s.v
push.v $i$ scope=local
call.i string argc=1
add.v.v
push.v $m$ scope=local
call.i ds_map_delete argc=2
popz.v
push.v $i$ scope=local
push.d 3
add.d.v
pop.v.v $i$ scope=local
b d1
d2:
push.v $m$ scope=local
call.i ds_map_size argc=1
call.i show_debug_message argc=1
popz.v
push.v $m$ scope=local
call.i ds_map_clear argc=1
popz.v
push.v $m$ scope=local
call.i ds_map_size argc=1
call.i show_debug_message argc=1
popz.v
push.v $m$ scope=local
call.i ds_map_find_first argc=1
call.i is_undefined argc=1
call.i show_debug_message argc=1
popz.v
; filled again: "k0".."k19999" -> 0..19999
push.d 0
conv.d.v
pop.v.v $i$ scope=local
f1: push.v $i$ scope=local
push.d 20000
set.d.v lt
bf f2
push.v $i$ scope=local
push.s "k"
conv.s.v
push.v $i$ scope=local
call.i string argc=1
add.v.v
push.v $m$ scope=local
call.i ds_map_add argc=3
popz.v
push.v $i$ scope=local
push.d 1
add.d.v
pop.v.v $i$ scope=local
b f1
f2:
; the walk: first key, count, checksum h = (h * 31 + value) mod 1000000007
push.d 0
conv.d.v
pop.v.v $n$ scope=local
push.d 0
conv.d.v
pop.v.v $h$ scope=local
push.v $m$ scope=local
call.i ds_map_find_first argc=1
pop.v.v $k$ scope=local
push.v $k$ scope=local
call.i show_debug_message argc=1
popz.v
w1: push.v $k$ scope=local
call.i is_undefined argc=1
conv.v.b
bt w2
push.v $h$ scope=local
push.d 31
mul.d.v
push.v $k$ scope=local
push.v $m$ scope=local
call.i ds_map_find_value argc=2
add.v.v
push.d 1000000007
mod.d.v
pop.v.v $h$ scope=local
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
; a decoded document: "plain" is set to the index of a map of its own, "sub" names its nested map
call.i ds_map_create argc=0
pop.v.v $o$ scope=local
push.s @DOC
conv.s.v
call.i json_decode argc=1
pop.v.v $j$ scope=local
push.s "sub"
conv.s.v
push.v $j$ scope=local
call.i ds_map_find_value argc=2
pop.v.v $s$ scope=local
push.v $o$ scope=local
push.s "plain"
conv.s.v
push.v $j$ scope=local
call.i ds_map_replace argc=3
popz.v
push.d 1
conv.d.v
push.v $s$ scope=local
call.i ds_exists argc=2
call.i show_debug_message argc=1
popz.v
push.v $j$ scope=local
call.i ds_map_clear argc=1
popz.v
push.d 1
conv.d.v
push.v $s$ scope=local
call.i ds_exists argc=2
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
push.v $o$ scope=local
call.i ds_exists argc=2
call.i show_debug_message argc=1
popz.v
push.v $j$ scope=local
call.i ds_map_size argc=1
call.i show_debug_message argc=1
popz.v
