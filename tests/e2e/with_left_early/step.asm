.builtin x
; every call below leaves with-environments early; self and other (the controller, x 5) are read after each
call.i scr_find argc=0
pop.v.v $r$ scope=local
push.s "find "
conv.s.v
push.v $r$ scope=local
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "after find: self "
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "after find: other "
conv.s.v
push.v $x$ scope=other
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i scr_pair argc=0
pop.v.v $r$ scope=local
push.s "pair "
conv.s.v
push.v $r$ scope=local
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "after pair: self "
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "after pair: other "
conv.s.v
push.v $x$ scope=other
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i scr_nested argc=0
pop.v.v $r$ scope=local
push.s "nested "
conv.s.v
push.v $r$ scope=local
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "after nested: self "
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "after nested: other "
conv.s.v
push.v $x$ scope=other
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i scr_leave argc=0
pop.v.v $r$ scope=local
push.s "leave "
conv.s.v
push.v $r$ scope=local
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "after leave: self "
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "after leave: other "
conv.s.v
push.v $x$ scope=other
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; with (oPair) { scr_find(); show x }: the caller's environment goes on at its own instance
push.i 1
pushenv pd
pb: call.i scr_find argc=0
popz.v
push.s "in pair: self "
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
pd: popenv pb
push.s "after caller's with: self "
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "after caller's with: other "
conv.s.v
push.v $x$ scope=other
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; the second step ends the game
push.g.v $steps$ scope=global
push.d 1
add.d.v
dup.v 0
pop.v.v $steps$ scope=global
push.d 2
set.d.v eq
bf last
call.i game_end argc=0
popz.v
push.s "step ends: self "
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; with (oItem) if (x == 30) { "held " + string(x); exit; }   the event itself leaves from inside
last: push.i 0
pushenv ed
eb: push.v $x$
push.d 30
set.d.v eq
bf ed
push.s "held "
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
exit.i
ed: popenv eb
push.s "not reached "
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
