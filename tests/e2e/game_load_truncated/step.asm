.builtin x
.builtin alarm
; global.step += 1
push.g.v $step$
push.i 1
conv.i.v
add.v.v
pop.v.v $step$ scope=global
push.g.v $step$
push.i 1
conv.i.v
set.v.v eq
bf not_first
; step 1: save whole, change x and the global, load the cut save
push.s "whole.sav"
conv.s.v
call.i game_save argc=1
popz.v
push.i 55
conv.i.v
pop.v.v $x$
push.i 8
conv.i.v
pop.v.v $hp$ scope=global
push.s "cut.sav"
conv.s.v
call.i game_load argc=1
popz.v
push.s "before x="
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
b done
not_first:
; step 2: the refused load left everything as the script set it
push.s "after x="
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
push.s " hp="
conv.s.v
add.v.v
push.g.v $hp$
call.i string argc=1
add.v.v
push.s " alarm1="
conv.s.v
add.v.v
push.i 1
push.v $alarm$ index
call.i string argc=1
add.v.v
push.s " step="
conv.s.v
add.v.v
push.g.v $step$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
done:
