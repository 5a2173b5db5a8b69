; total = int64 5; g = int64 0; for (i = int64 0; i < int64 1000; i++) scr_addv(int64 3)
push.l 5
conv.l.v
pop.v.v $total$ scope=self
push.l 0
conv.l.v
pop.v.v $g$ scope=global
push.l 0
conv.l.v
pop.v.v $i$ scope=local
t1:
push.v $i$ scope=local
push.l 1000
conv.l.v
set.v.v lt
bf e1
push.l 3
conv.l.v
call.i scr_addv argc=1
popz.v
push.v $i$ scope=local
push.l 1
conv.l.v
add.v.v
pop.v.v $i$ scope=local
b t1
e1:
push.v $total$ scope=self
call.i show_debug_message argc=1
popz.v
push.v $total$ scope=self
call.i is_int64 argc=1
call.i show_debug_message argc=1
popz.v
push.v $g$ scope=global
call.i show_debug_message argc=1
popz.v
push.v $i$ scope=local
call.i is_int64 argc=1
call.i show_debug_message argc=1
popz.v
; scr_addv(0.5) then scr_addv(true): an int64 with a real is a real, a bool reads as 1
push.d 0.5
conv.d.v
call.i scr_addv argc=1
popz.v
push.b true
conv.b.v
call.i scr_addv argc=1
popz.v
push.v $total$ scope=self
call.i show_debug_message argc=1
popz.v
push.v $total$ scope=self
call.i is_real argc=1
call.i show_debug_message argc=1
popz.v
push.v $g$ scope=global
call.i show_debug_message argc=1
popz.v
; total = int64 2; for (k = 0; k < 62; k++) scr_mulv(int64 2): 2^63 wraps to the smallest int64
push.l 2
conv.l.v
pop.v.v $total$ scope=self
push.i.e 0
conv.i.v
pop.v.v $k$ scope=local
t2:
push.v $k$ scope=local
push.i.e 62
conv.i.v
set.v.v lt
bf e2
push.l 2
conv.l.v
call.i scr_mulv argc=1
pop.v.v $last$ scope=local
push.v $k$ scope=local
push.i.e 1
conv.i.v
add.v.v
pop.v.v $k$ scope=local
b t2
e2:
push.v $last$ scope=local
call.i show_debug_message argc=1
popz.v
push.v $total$ scope=self
push.l 0
conv.l.v
set.v.v lt
conv.b.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
