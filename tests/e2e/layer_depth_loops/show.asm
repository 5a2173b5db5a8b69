; show_layers(label): label, " x:depth" of every item, the named layers in list order with their
; depths, every layer by id with its depth and element count, and the named layers at -30
.builtin x
.builtin depth
.locals 3
push.v $label$ scope=-13 id=0
pop.v.v $s$ scope=global
push.i 1
pushenv done
body: push.v $s$ scope=global
push.s " "
conv.s.v
add.v.v
push.v $x$
call.i string argc=1
add.v.v
push.s ":"
conv.s.v
add.v.v
push.v $depth$
call.i string argc=1
add.v.v
pop.v.v $s$ scope=global
done: popenv body
push.v $s$ scope=global
call.i show_debug_message argc=1
popz.v
; the named layers: "layers id:depth ..."
call.i layer_get_all argc=0
pop.v.v $all$ scope=local
push.s "layers"
conv.s.v
pop.v.v $s$ scope=global
push.d 0
conv.d.v
pop.v.v $i$ scope=local
top: push.v $i$ scope=local
push.v $all$ scope=local
call.i array_length_1d argc=1
set.v.v lt
bf end
push.v $s$ scope=global
push.s " "
conv.s.v
add.v.v
push.v $i$ scope=local
conv.v.i
push.v $all$ scope=local index
call.i string argc=1
add.v.v
push.s ":"
conv.s.v
add.v.v
push.v $i$ scope=local
conv.v.i
push.v $all$ scope=local index
call.i layer_get_depth argc=1
call.i string argc=1
add.v.v
pop.v.v $s$ scope=global
push.v $i$ scope=local
push.d 1
add.d.v
pop.v.v $i$ scope=local
b top
end: push.v $s$ scope=global
call.i show_debug_message argc=1
popz.v
; every layer by id: " id:depth:elements"
push.s "by id"
conv.s.v
pop.v.v $s$ scope=global
push.d 0
conv.d.v
pop.v.v $i$ scope=local
ltop: push.v $i$ scope=local
push.d 40
set.d.v lt
bf lend
push.v $i$ scope=local
call.i layer_exists argc=1
conv.v.b
bf lnext
push.v $s$ scope=global
push.s " "
conv.s.v
add.v.v
push.v $i$ scope=local
call.i string argc=1
add.v.v
push.s ":"
conv.s.v
add.v.v
push.v $i$ scope=local
call.i layer_get_depth argc=1
call.i string argc=1
add.v.v
push.s ":"
conv.s.v
add.v.v
push.v $i$ scope=local
call.i layer_get_all_elements argc=1
call.i array_length_1d argc=1
call.i string argc=1
add.v.v
pop.v.v $s$ scope=global
lnext: push.v $i$ scope=local
push.d 1
add.d.v
pop.v.v $i$ scope=local
b ltop
lend: push.v $s$ scope=global
call.i show_debug_message argc=1
popz.v
push.s "at -30 "
conv.s.v
push.d -30
conv.d.v
call.i layer_get_id_at_depth argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
ret.v
