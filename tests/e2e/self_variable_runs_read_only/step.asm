.builtin x
.builtin id
.builtin solid
; x += 1 (a float member read in place, its setter called)
push.v $x$
push.i.e 1
conv.i.v
add.v.v
pop.v.v $x$
push.v $x$
call.i string argc=1
call.i show_debug_message argc=1
popz.v
; solid += 2; if (solid > 0.5) show solid   (a getter and setter called: solid is a flag)
push.v $solid$
push.d 2
conv.d.v
add.v.v
pop.v.v $solid$
push.v $solid$
push.d 0.5
conv.d.v
set.v.v gt
bf s1
push.v $solid$
call.i string argc=1
call.i show_debug_message argc=1
popz.v
s1:
; id += 1: read-only
push.v $id$
push.i.e 1
conv.i.v
add.v.v
pop.v.v $id$
push.s "not reached"
conv.s.v
call.i show_debug_message argc=1
popz.v
