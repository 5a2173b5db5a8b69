; global.f += 1; show("step " + string(global.f))
push.g.v $f$
push.i 1
conv.i.v
add.v.v
pop.v.v $f$ scope=global
push.s "step "
conv.s.v
push.g.v $f$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; if (global.f == 1) object_set_parent(oChild, oP)
push.g.v $f$
push.i 1
conv.i.v
set.v.v eq
bf second
push.i 0
conv.i.v
push.i 2
conv.i.v
call.i object_set_parent argc=2
popz.v
second: push.g.v $f$
push.i 3
conv.i.v
set.v.v eq
bf last
; object_event_clear(oQ, 7, 7)
push.i 7
conv.i.v
push.i 7
conv.i.v
push.i 1
conv.i.v
call.i object_event_clear argc=3
popz.v
last: push.g.v $f$
push.i 5
conv.i.v
set.v.v eq
bf end
call.i game_end argc=0
popz.v
end: push.i 0
popz.i
