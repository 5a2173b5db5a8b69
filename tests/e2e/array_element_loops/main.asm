.locals 6
; a[i] = i for i < 40000, then s = the sum of a[0..39999] = 799980000
push.d 0
conv.d.v
pop.v.v $i$ scope=local
t1: push.v $i$ scope=local
push.d 40000
set.d.v lt
bf e1
push.v $i$ scope=local
push.v $i$ scope=local
conv.v.i
pop.v.v $a$ scope=local index
push.v $i$ scope=local
push.d 1
add.d.v
pop.v.v $i$ scope=local
b t1
e1:
push.d 0
conv.d.v
pop.v.v $s$ scope=local
push.d 0
conv.d.v
pop.v.v $i$ scope=local
t2: push.v $i$ scope=local
push.d 40000
set.d.v lt
bf e2
push.v $s$ scope=local
push.v $i$ scope=local
conv.v.i
push.v $a$ scope=local index
add.v.v
pop.v.v $s$ scope=local
push.v $i$ scope=local
push.d 1
add.d.v
pop.v.v $i$ scope=local
b t2
e2:
push.v $s$ scope=local
call.i show_debug_message argc=1
popz.v
; the bound in a local n = 10: the sum of a[0..9] = 45
push.d 10
conv.d.v
pop.v.v $n$ scope=local
push.d 0
conv.d.v
pop.v.v $s$ scope=local
push.d 0
conv.d.v
pop.v.v $i$ scope=local
t3: push.v $i$ scope=local
push.v $n$ scope=local
set.v.v lt
bf e3
push.v $s$ scope=local
push.v $i$ scope=local
conv.v.i
push.v $a$ scope=local index
add.v.v
pop.v.v $s$ scope=local
push.v $i$ scope=local
push.d 1
add.d.v
pop.v.v $i$ scope=local
b t3
e3:
push.v $s$ scope=local
call.i show_debug_message argc=1
popz.v
; a[5] an int64 of 50: the sum of a[0..9] = 90
push.l 50
conv.l.v
push.i 5
pop.v.v $a$ scope=local index
push.d 0
conv.d.v
pop.v.v $s$ scope=local
push.d 0
conv.d.v
pop.v.v $i$ scope=local
t4: push.v $i$ scope=local
push.d 10
set.d.v lt
bf e4
push.v $s$ scope=local
push.v $i$ scope=local
conv.v.i
push.v $a$ scope=local index
add.v.v
pop.v.v $s$ scope=local
push.v $i$ scope=local
push.d 1
add.d.v
pop.v.v $i$ scope=local
b t4
e4:
push.v $s$ scope=local
call.i show_debug_message argc=1
popz.v
; b shares a; b[i] = 7 for i < 10 copies it at the first write: a[3] + b[3] = 10
push.v $a$ scope=local
pop.v.v $b$ scope=local
push.d 7
conv.d.v
pop.v.v $x$ scope=local
push.d 0
conv.d.v
pop.v.v $i$ scope=local
t5: push.v $i$ scope=local
push.d 10
set.d.v lt
bf e5
push.v $x$ scope=local
push.v $i$ scope=local
conv.v.i
pop.v.v $b$ scope=local index
push.v $i$ scope=local
push.d 1
add.d.v
pop.v.v $i$ scope=local
b t5
e5:
push.i 3
push.v $a$ scope=local index
push.i 3
push.v $b$ scope=local index
add.v.v
call.i show_debug_message argc=1
popz.v
; counting down from 9 to 0, s = s - a[i]: -90
push.d 0
conv.d.v
pop.v.v $s$ scope=local
push.d 9
conv.d.v
pop.v.v $i$ scope=local
t6: push.v $i$ scope=local
push.d 0
set.d.v ge
bf e6
push.v $s$ scope=local
push.v $i$ scope=local
conv.v.i
push.v $a$ scope=local index
sub.v.v
pop.v.v $s$ scope=local
push.v $i$ scope=local
push.d 1
sub.d.v
pop.v.v $i$ scope=local
b t6
e6:
push.v $s$ scope=local
call.i show_debug_message argc=1
popz.v
; integer constants: a[i] = i for i < 100, then the sum of a[0..99] = 4950
push.i.e 0
conv.i.v
pop.v.v $i$ scope=local
t7: push.v $i$ scope=local
push.i.e 100
conv.i.v
set.v.v lt
bf e7
push.v $i$ scope=local
push.v $i$ scope=local
conv.v.i
pop.v.v $a$ scope=local index
push.v $i$ scope=local
push.i.e 1
conv.i.v
add.v.v
pop.v.v $i$ scope=local
b t7
e7:
push.i.e 0
conv.i.v
pop.v.v $s$ scope=local
push.i.e 0
conv.i.v
pop.v.v $i$ scope=local
t8: push.v $i$ scope=local
push.i.e 100
conv.i.v
set.v.v lt
bf e8
push.v $s$ scope=local
push.v $i$ scope=local
conv.v.i
push.v $a$ scope=local index
add.v.v
pop.v.v $s$ scope=local
push.v $i$ scope=local
push.i.e 1
conv.i.v
add.v.v
pop.v.v $i$ scope=local
b t8
e8:
push.v $s$ scope=local
call.i show_debug_message argc=1
popz.v
; value constants: s = s * a[i] for i from 1 while i < 6 over a[i] = i: 120
push.d 1
conv.d.v
pop.v.v $s$ scope=local
push.d 1
conv.d.v
pop.v.v $i$ scope=local
t9: push.v $i$ scope=local
push.d 6
conv.d.v
set.v.v lt
bf e9
push.v $s$ scope=local
push.v $i$ scope=local
conv.v.i
push.v $a$ scope=local index
mul.v.v
pop.v.v $s$ scope=local
push.v $i$ scope=local
push.d 1
conv.d.v
add.v.v
pop.v.v $i$ scope=local
b t9
e9:
push.v $s$ scope=local
call.i show_debug_message argc=1
popz.v
