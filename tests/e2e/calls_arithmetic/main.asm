; for (i = 0; i < 10; i++) { d = half_d(d, i); t = triple_i(t, i); q = quarter_v(q, i) }
.locals 4
push.d 0
conv.d.v
pop.v.v $d$ scope=local
push.d 0
conv.d.v
pop.v.v $t$ scope=local
push.d 0
conv.d.v
pop.v.v $q$ scope=local
push.d 0
conv.d.v
pop.v.v $i$ scope=local
top: push.v $i$ scope=local
push.d 10
set.d.v lt
bf end
push.v $i$ scope=local
push.v $d$ scope=local
call.i half_d argc=2
pop.v.v $d$ scope=local
push.v $i$ scope=local
push.v $t$ scope=local
call.i triple_i argc=2
pop.v.v $t$ scope=local
push.v $i$ scope=local
push.v $q$ scope=local
call.i quarter_v argc=2
pop.v.v $q$ scope=local
push.v $i$ scope=local
push.d 1
add.d.v
pop.v.v $i$ scope=local
b top
end: push.v $d$ scope=local
call.i show_debug_message argc=1
popz.v
push.v $t$ scope=local
call.i show_debug_message argc=1
popz.v
push.v $q$ scope=local
call.i show_debug_message argc=1
popz.v
; constants as arguments: plus(1.5, 2), its result pushed
push.i.e 2
conv.i.v
push.d 1.5
conv.d.v
call.i plus argc=2
call.i show_debug_message argc=1
popz.v
; strings and int64 values: the call itself (concatenation, integer sum)
push.s "cd"
conv.s.v
push.s "ab"
conv.s.v
call.i plus argc=2
call.i show_debug_message argc=1
popz.v
push.l 3
conv.l.v
push.l 5
conv.l.v
call.i plus argc=2
call.i show_debug_message argc=1
popz.v
