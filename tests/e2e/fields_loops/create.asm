; x = 0; for (i = 0; i < 100; i++) x += i        (self.x; pushi.e constants made variables)
push.i.e 0
conv.i.v
pop.v.v $x$ scope=self
push.i.e 0
conv.i.v
pop.v.v $i$ scope=local
t1:
push.v $i$ scope=local
push.i.e 100
conv.i.v
set.v.v lt
bf e1
push.v $x$ scope=self
push.v $i$ scope=local
add.v.v
pop.v.v $x$ scope=self
push.v $i$ scope=local
push.i.e 1
conv.i.v
add.v.v
pop.v.v $i$ scope=local
b t1
e1:
push.v $x$ scope=self
call.i show_debug_message argc=1
popz.v
; for (i = 0; i < 50; i++) a[i] = i * 3; s = 0; for (i = 0; i < 50; i++) s += a[i]   (self.a[])
push.i.e 0
conv.i.v
pop.v.v $i$ scope=local
t2:
push.v $i$ scope=local
push.i.e 50
conv.i.v
set.v.v lt
bf e2
push.v $i$ scope=local
push.i.e 3
conv.i.v
mul.v.v
push.v $i$ scope=local
conv.v.i
pop.v.v $a$ scope=self index
push.v $i$ scope=local
push.i.e 1
conv.i.v
add.v.v
pop.v.v $i$ scope=local
b t2
e2:
push.i.e 0
conv.i.v
pop.v.v $s$ scope=local
push.i.e 0
conv.i.v
pop.v.v $i$ scope=local
t3:
push.v $i$ scope=local
push.i.e 50
conv.i.v
set.v.v lt
bf e3
push.v $s$ scope=local
push.v $i$ scope=local
conv.v.i
push.v $a$ scope=self index
add.v.v
pop.v.v $s$ scope=local
push.v $i$ scope=local
push.i.e 1
conv.i.v
add.v.v
pop.v.v $i$ scope=local
b t3
e3:
push.v $s$ scope=local
call.i show_debug_message argc=1
popz.v
; global.g = 0; for (k = 0; k < 30; k++) { global.g += 2; global.ga[k] = global.g }   (push.i typed)
push.i 0
conv.i.v
pop.v.v $g$ scope=global
push.i 0
conv.i.v
pop.v.v $k$ scope=local
t4:
push.v $k$ scope=local
push.i 30
set.i.v lt
bf e4
push.v $g$ scope=global
push.i 2
add.i.v
pop.v.v $g$ scope=global
push.v $g$ scope=global
push.v $k$ scope=local
conv.v.i
pop.v.v $ga$ scope=global index
push.v $k$ scope=local
push.i 1
add.i.v
pop.v.v $k$ scope=local
b t4
e4:
push.v $g$ scope=global
call.i show_debug_message argc=1
popz.v
push.i 29
push.v $ga$ scope=global index
push.i 10
push.v $ga$ scope=global index
sub.v.v
call.i show_debug_message argc=1
popz.v
; y = 1; for (k = 0; k < 10; k++) y = y * 2 + x   (self.x read beside self.y written)
push.i.e 1
conv.i.v
pop.v.v $y$ scope=self
push.i.e 0
conv.i.v
pop.v.v $k$ scope=local
t5:
push.v $k$ scope=local
push.i.e 10
conv.i.v
set.v.v lt
bf e5
push.v $y$ scope=self
push.i.e 2
conv.i.v
mul.v.v
push.v $x$ scope=self
add.v.v
pop.v.v $y$ scope=self
push.v $k$ scope=local
push.i.e 1
conv.i.v
add.v.v
pop.v.v $k$ scope=local
b t5
e5:
push.v $y$ scope=self
call.i show_debug_message argc=1
popz.v
; m = 0; for (k = 0; k < 10; k++) m = max(m, k) through callv of the function value
push.i.e 0
conv.i.v
pop.v.v $m$ scope=local
push.i.e 0
conv.i.v
pop.v.v $k$ scope=local
t6:
push.v $k$ scope=local
push.i.e 10
conv.i.v
set.v.v lt
bf e6
push.v $k$ scope=local
push.v $m$ scope=local
push.v $max$ scope=global
dup.v 0
call.v argc=2
pop.v.v $m$ scope=local
push.v $k$ scope=local
push.i.e 1
conv.i.v
add.v.v
pop.v.v $k$ scope=local
b t6
e6:
push.v $m$ scope=local
call.i show_debug_message argc=1
popz.v
; a string over a number and back: the general handlers and the quick ones agree
push.s "text"
conv.s.v
pop.v.v $x$ scope=self
push.v $x$ scope=self
call.i show_debug_message argc=1
popz.v
push.i.e 7
conv.i.v
pop.v.v $x$ scope=self
push.v $x$ scope=self
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
