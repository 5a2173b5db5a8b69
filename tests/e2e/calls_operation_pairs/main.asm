.locals 4
; x = 7; for each script: r = f(x, 3, 2) three times, n counted up from an int32 0 while n < 3
push.d 7
conv.d.v
pop.v.v $x$ scope=local
push.i.e 0
conv.i.v
pop.v.v $n$ scope=local
top0: push.v $n$ scope=local
push.i.e 3
conv.i.v
set.v.v lt
bf end0
push.i.e 2
conv.i.v
push.i.e 3
conv.i.v
push.v $x$ scope=local
call.i sub_div argc=3
pop.v.v $r$ scope=local
push.v $n$ scope=local
push.i.e 1
conv.i.v
add.v.v
pop.v.v $n$ scope=local
b top0
end0: push.v $r$ scope=local
call.i show_debug_message argc=1
popz.v
push.v $n$ scope=local
call.i show_debug_message argc=1
popz.v
push.i.e 0
conv.i.v
pop.v.v $n$ scope=local
top1: push.v $n$ scope=local
push.i.e 3
conv.i.v
set.v.v lt
bf end1
push.i.e 2
conv.i.v
push.i.e 3
conv.i.v
push.v $x$ scope=local
call.i div_sub argc=3
pop.v.v $r$ scope=local
push.v $n$ scope=local
push.i.e 1
conv.i.v
add.v.v
pop.v.v $n$ scope=local
b top1
end1: push.v $r$ scope=local
call.i show_debug_message argc=1
popz.v
push.v $n$ scope=local
call.i show_debug_message argc=1
popz.v
push.i.e 0
conv.i.v
pop.v.v $n$ scope=local
top2: push.v $n$ scope=local
push.i.e 3
conv.i.v
set.v.v lt
bf end2
push.i.e 2
conv.i.v
push.i.e 3
conv.i.v
push.v $x$ scope=local
call.i mul_add argc=3
pop.v.v $r$ scope=local
push.v $n$ scope=local
push.i.e 1
conv.i.v
add.v.v
pop.v.v $n$ scope=local
b top2
end2: push.v $r$ scope=local
call.i show_debug_message argc=1
popz.v
push.v $n$ scope=local
call.i show_debug_message argc=1
popz.v
push.i.e 0
conv.i.v
pop.v.v $n$ scope=local
top3: push.v $n$ scope=local
push.i.e 3
conv.i.v
set.v.v lt
bf end3
push.i.e 2
conv.i.v
push.i.e 3
conv.i.v
push.v $x$ scope=local
call.i sub_in_div argc=3
pop.v.v $r$ scope=local
push.v $n$ scope=local
push.i.e 1
conv.i.v
add.v.v
pop.v.v $n$ scope=local
b top3
end3: push.v $r$ scope=local
call.i show_debug_message argc=1
popz.v
push.v $n$ scope=local
call.i show_debug_message argc=1
popz.v
; x against 7 by each comparison, bf past the message when it does not hold
push.v $x$ scope=local
push.i.e 7
conv.i.v
set.v.v lt
bf no_lt
push.s "lt"
conv.s.v
call.i show_debug_message argc=1
popz.v
no_lt:
push.v $x$ scope=local
push.i.e 7
conv.i.v
set.v.v le
bf no_le
push.s "le"
conv.s.v
call.i show_debug_message argc=1
popz.v
no_le:
push.v $x$ scope=local
push.i.e 7
conv.i.v
set.v.v eq
bf no_eq
push.s "eq"
conv.s.v
call.i show_debug_message argc=1
popz.v
no_eq:
push.v $x$ scope=local
push.i.e 7
conv.i.v
set.v.v ne
bf no_ne
push.s "ne"
conv.s.v
call.i show_debug_message argc=1
popz.v
no_ne:
push.v $x$ scope=local
push.i.e 7
conv.i.v
set.v.v ge
bf no_ge
push.s "ge"
conv.s.v
call.i show_debug_message argc=1
popz.v
no_ge:
push.v $x$ scope=local
push.i.e 7
conv.i.v
set.v.v gt
bf no_gt
push.s "gt"
conv.s.v
call.i show_debug_message argc=1
popz.v
no_gt:
push.i.e 0
conv.i.v
ret.v
