; A second entry: its own local in slot 0, and the globals the first one set.
push.s "second"
conv.s.v
pop.v.v $label$ scope=local
push.l.v $label$
call.i show_debug_message argc=1
popz.v
push.g.v $score$
push.d 5
conv.d.v
mul.v.v
call.i show_debug_message argc=1
popz.v
