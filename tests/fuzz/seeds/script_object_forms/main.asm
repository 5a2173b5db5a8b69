call.i @@NewObject@@ argc=0
pop.v.v $o$ scope=global
push.s "3"
conv.s.v
push.v $o$ scope=global
pop.v.v $s$ scope=-9
push.d 4
conv.d.v
push.s "n"
conv.s.v
push.v $o$ scope=global
pop.v.v $n$ scope=-10
push.v $o$ scope=global
push.v $s$ scope=-9
push.d 1
conv.d.v
add.v.v mode=1
push.v $o$ scope=global
push.v $s$ scope=-9
push.s "n"
conv.s.v
push.v $o$ scope=global
push.v $n$ scope=-10
sub.v.v mode=1
mul.v.v mode=1
push.d 0
conv.d.v
mod.v.v mode=1
push.d 2
conv.d.v
div.v.v mode=1
push.d 3
conv.d.v
and.v.v mode=1
push.d 1
conv.d.v
or.v.v mode=2
push.b true
conv.b.v
xor.v.v mode=1
push.d 2
conv.d.v
shl.v.v mode=1
push.d 1
conv.d.v
shr.v.v mode=2 unsigned
neg.v.v mode=1
neg.v.v mode=2
not.v.v mode=2
conv.v.v mode=2
dup.v 0
not.v.v mode=1
conv.b.v
add.u.v mode=2
conv.v.b mode=1
popz.b
call.i show_debug_message argc=1
popz.v
push.s "abc"
conv.s.v
push.v $length$ scope=-9
call.i show_debug_message argc=1
popz.v
push.d 16
conv.d.v
push.d 255
conv.d.v
dup.v 0
push.v $toString$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
pop.v.~ $s$ scope=-9
popz.v
push.s "n"
conv.s.v
push.v $o$ scope=global
pop.v.~ $n$ scope=-10
popz.v
call.i scr_unset_store argc=0
popz.v
push.d 1
conv.d.v
call.i scr_empty argc=1
popz.v
