; a[0] = "zero"; a[-1] = "x" by key; show "after" (never reached)
push.s "zero"
conv.s.v
push.i 0
pop.v.v $a$ scope=global index
push.s "x"
conv.s.v
push.d -1
conv.d.v
push.v $a$ scope=global
pop.v.v $k$ scope=-10
push.s "after"
conv.s.v
call.i show_debug_message argc=1
popz.v
