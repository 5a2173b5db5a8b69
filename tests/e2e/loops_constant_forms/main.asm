; s = 0; for (i = 0; i < 100; i++) s += i * 2   (pushi.e constants made variables)
push.i.e 0
conv.i.v
pop.v.v $s$ scope=local
push.i.e 0
conv.i.v
pop.v.v $i$ scope=local
t1:
push.v $i$ scope=local
push.i.e 100
conv.i.v
set.v.v lt
bf e1
push.v $s$ scope=local
push.v $i$ scope=local
push.i.e 2
conv.i.v
mul.v.v
add.v.v
pop.v.v $s$ scope=local
push.v $i$ scope=local
push.i.e 1
conv.i.v
add.v.v
pop.v.v $i$ scope=local
b t1
e1:
push.v $s$ scope=local
call.i show_debug_message argc=1
popz.v
; x = 0; for (k = 0; k < 50; k++) x += 3   (push.i with typed integer operators)
push.i 0
conv.i.v
pop.v.v $x$ scope=local
push.i 0
conv.i.v
pop.v.v $k$ scope=local
t2:
push.v $k$ scope=local
push.i 50
set.i.v lt
bf e2
push.v $x$ scope=local
push.i 3
add.i.v
pop.v.v $x$ scope=local
push.v $k$ scope=local
push.i 1
add.i.v
pop.v.v $k$ scope=local
b t2
e2:
push.v $x$ scope=local
call.i show_debug_message argc=1
popz.v
; y = 1; for (j = 0; j < 10; j++) y *= 2   (push.l made an int64 value)
push.i.e 1
conv.i.v
pop.v.v $y$ scope=local
push.i.e 0
conv.i.v
pop.v.v $j$ scope=local
t3:
push.v $j$ scope=local
push.l 10
conv.l.v
set.v.v lt
bf e3
push.v $y$ scope=local
push.l 2
conv.l.v
mul.v.v
pop.v.v $y$ scope=local
push.v $j$ scope=local
push.l 1
conv.l.v
add.v.v
pop.v.v $j$ scope=local
b t3
e3:
push.v $y$ scope=local
call.i show_debug_message argc=1
popz.v
; z = 0; m = 0; do { z -= 2; m++ } until (m >= 7)   (push.e, left by bt)
push.e 0
conv.i.v
pop.v.v $z$ scope=local
push.e 0
conv.i.v
pop.v.v $m$ scope=local
t4:
push.v $m$ scope=local
push.e 7
set.i.v ge
bt e4
push.v $z$ scope=local
push.e 2
sub.i.v
pop.v.v $z$ scope=local
push.v $m$ scope=local
push.e 1
add.i.v
pop.v.v $m$ scope=local
b t4
e4:
push.v $z$ scope=local
call.i show_debug_message argc=1
popz.v
; w = 0; for (n = 0; n < 30040; n++) w += 0.25   (a double made a variable; the loop pumps messages on its way)
push.d 0
conv.d.v
pop.v.v $w$ scope=local
push.d 0
conv.d.v
pop.v.v $n$ scope=local
t5:
push.v $n$ scope=local
push.i 30040
conv.i.v
set.v.v lt
bf e5
push.v $w$ scope=local
push.d 0.25
conv.d.v
add.v.v
pop.v.v $w$ scope=local
push.v $n$ scope=local
push.d 1
conv.d.v
add.v.v
pop.v.v $n$ scope=local
b t5
e5:
push.v $w$ scope=local
call.i show_debug_message argc=1
popz.v
push.v $n$ scope=local
call.i show_debug_message argc=1
popz.v
