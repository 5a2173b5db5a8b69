; draws = 0; "step view " + string(view_current)
.builtin view_current
push.i 0
conv.i.v
pop.v.v $draws$ scope=global
push.s "step view "
conv.s.v
push.v $view_current$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
