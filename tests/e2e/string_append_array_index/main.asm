; s = s + string(i) for i below 1000: 10 one-digit, 90 two-digit and 900 three-digit pieces
push.s ""
conv.s.v
pop.v.v $s$ scope=local
push.i.e 0
conv.i.v
pop.v.v $i$ scope=local
build: push.v $i$ scope=local
push.i.e 1000
conv.i.v
set.v.v lt
bf built
push.v $s$ scope=local
push.v $i$ scope=local
call.i string argc=1
add.v.v
pop.v.v $s$ scope=local
push.v $i$ scope=local
push.i.e 1
conv.i.v
add.v.v
pop.v.v $i$ scope=local
b build
built: push.v $s$ scope=local
call.i string_length argc=1
call.i show_debug_message argc=1
popz.v
push.i.e 12
conv.i.v
push.i.e 1
conv.i.v
push.v $s$ scope=local
call.i string_copy argc=3
call.i show_debug_message argc=1
popz.v
push.i.e 9
conv.i.v
push.i.e 2882
conv.i.v
push.v $s$ scope=local
call.i string_copy argc=3
call.i show_debug_message argc=1
popz.v
; a copy in another local keeps its text while s grows
push.s "ab"
conv.s.v
pop.v.v $s$ scope=local
push.v $s$ scope=local
pop.v.v $t$ scope=local
push.v $s$ scope=local
push.s "cd"
conv.s.v
add.v.v
pop.v.v $s$ scope=local
push.v $s$ scope=local
push.s "ef"
conv.s.v
add.v.v
pop.v.v $s$ scope=local
push.v $t$ scope=local
call.i show_debug_message argc=1
popz.v
push.v $s$ scope=local
call.i show_debug_message argc=1
popz.v
; a copy in an array element keeps its text too
push.v $s$ scope=local
push.i.e 0
conv.i.v
conv.v.i
pop.v.v $keep$ scope=local index
push.v $s$ scope=local
push.s "gh"
conv.s.v
add.v.v
pop.v.v $s$ scope=local
push.i.e 0
conv.i.v
conv.v.i
push.v $keep$ scope=local index
call.i show_debug_message argc=1
popz.v
push.v $s$ scope=local
call.i show_debug_message argc=1
popz.v
; s = s + s
push.v $s$ scope=local
push.v $s$ scope=local
add.v.v
pop.v.v $s$ scope=local
push.v $s$ scope=local
call.i show_debug_message argc=1
popz.v
; the sum written to another local leaves s as it was
push.v $s$ scope=local
push.s "!"
conv.s.v
add.v.v
pop.v.v $u$ scope=local
push.v $s$ scope=local
call.i string_length argc=1
call.i show_debug_message argc=1
popz.v
push.v $u$ scope=local
call.i string_length argc=1
call.i show_debug_message argc=1
popz.v
; a[i] = i * 2 for an int32 i below 1000, then the sum of a[i]
push.i.e 0
conv.i.v
pop.v.v $i$ scope=local
fill: push.v $i$ scope=local
push.i.e 1000
conv.i.v
set.v.v lt
bf filled
push.v $i$ scope=local
push.i.e 2
conv.i.v
mul.v.v
push.v $i$ scope=local
conv.v.i
pop.v.v $a$ scope=local index
push.v $i$ scope=local
push.i.e 1
conv.i.v
add.v.v
pop.v.v $i$ scope=local
b fill
filled: push.i.e 0
conv.i.v
pop.v.v $sum$ scope=local
push.d 0
conv.d.v
pop.v.v $i$ scope=local
sum: push.v $i$ scope=local
push.d 1000
set.d.v lt
bf summed
push.v $sum$ scope=local
push.v $i$ scope=local
conv.v.i
push.v $a$ scope=local index
add.v.v
pop.v.v $sum$ scope=local
push.v $i$ scope=local
push.d 1
add.d.v
pop.v.v $i$ scope=local
b sum
summed: push.v $sum$ scope=local
call.i show_debug_message argc=1
popz.v
push.v $a$ scope=local
call.i array_length_1d argc=1
call.i show_debug_message argc=1
popz.v
; a real index with a fraction reads the element it truncates to
push.d 511.75
conv.d.v
conv.v.i
push.v $a$ scope=local index
call.i show_debug_message argc=1
popz.v
