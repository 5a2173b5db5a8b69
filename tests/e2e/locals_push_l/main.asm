.locals 2
push.d 5
conv.d.v
pop.v.v $a$ scope=local
push.s "text"
conv.s.v
pop.v.v $b$ scope=local
push.l.v $a$
call.i show_debug_message argc=1
popz.v
push.l.v $b$
call.i show_debug_message argc=1
popz.v
push.d 7
conv.d.v
pop.v.v $g$ scope=global
push.g.v $g$
call.i show_debug_message argc=1
popz.v
push.d 3
conv.d.v
call.i scr_locals argc=1
call.i show_debug_message argc=1
popz.v
; the caller's locals are its own again after the call
push.l.v $a$
call.i show_debug_message argc=1
popz.v
