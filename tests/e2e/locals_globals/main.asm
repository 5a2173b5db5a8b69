; global.score = 10; show(global.score) through push.g and through push.v
push.d 10
conv.d.v
pop.v.v $score$ scope=global
push.g.v $score$
call.i show_debug_message argc=1
popz.v
push.v $score$ scope=global
call.i show_debug_message argc=1
popz.v
; var count = 3; var name = "three"; show(count), show(name)
push.i 3
conv.i.v
pop.v.v $count$ scope=local
push.s "three"
conv.s.v
pop.v.v $name$ scope=local
push.l.v $count$
call.i show_debug_message argc=1
popz.v
push.v $name$ scope=local
call.i show_debug_message argc=1
popz.v
; count = count + 1 through push.l
push.l.v $count$
push.i 1
conv.i.v
add.v.v
pop.v.v $count$ scope=local
push.l.v $count$
call.i show_debug_message argc=1
popz.v
; var list; list[2] = "c"; list[0] = 1; show(list[2]), show(list[0])
push.s "c"
conv.s.v
push.i 2
pop.v.v $list$ scope=local index
push.i 1
conv.i.v
push.i 0
pop.v.v $list$ scope=local index
push.i 2
push.v $list$ scope=local index
call.i show_debug_message argc=1
popz.v
push.i 0
push.v $list$ scope=local index
call.i show_debug_message argc=1
popz.v
; global.table[1] = 99
push.d 99
conv.d.v
push.i 1
pop.v.v $table$ scope=global index
push.i 1
push.v $table$ scope=global index
call.i show_debug_message argc=1
popz.v
