.locals 8
; m = a map of "k0".."k2999" -> 0..2999
call.i ds_map_create argc=0
pop.v.v $m$ scope=local
push.d 0
conv.d.v
pop.v.v $i$ scope=local
a1: push.v $i$ scope=local
push.d 3000
set.d.v lt
bf a2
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
b a1
a2:
; delete k0, k3, k6, ...
push.d 0
conv.d.v
pop.v.v $i$ scope=local
d1: push.v $i$ scope=local
push.d 3000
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
push.d 5000
conv.d.v
push.s "late"
conv.s.v
push.v $m$ scope=local
call.i ds_map_add argc=3
popz.v
; the walk: show the first four keys, count, checksum h = (h * 31 + value) mod 1000000007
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
push.v $m$ scope=local
call.i ds_map_find_last argc=1
call.i show_debug_message argc=1
popz.v
push.v $last$ scope=local
push.v $m$ scope=local
call.i ds_map_find_previous argc=2
call.i show_debug_message argc=1
popz.v
push.s "late"
conv.s.v
push.v $m$ scope=local
call.i ds_map_find_next argc=2
call.i show_debug_message argc=1
popz.v
; number keys 0..599 -> their squares, walked the same way (count and checksum)
call.i ds_map_create argc=0
pop.v.v $m$ scope=local
push.d 0
conv.d.v
pop.v.v $i$ scope=local
b1: push.v $i$ scope=local
push.d 600
set.d.v lt
bf b2
push.v $i$ scope=local
push.v $i$ scope=local
mul.v.v
push.v $i$ scope=local
push.v $m$ scope=local
call.i ds_map_add argc=3
popz.v
push.v $i$ scope=local
push.d 1
add.d.v
pop.v.v $i$ scope=local
b b1
b2:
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
b v1
v2:
push.v $n$ scope=local
call.i show_debug_message argc=1
popz.v
push.v $h$ scope=local
call.i show_debug_message argc=1
popz.v
