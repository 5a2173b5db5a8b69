.builtin x
.builtin alarm
.builtin score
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
; step 1: save, change everything, load (twice: the second is ignored)
push.s "slot.sav"
conv.s.v
call.i game_save argc=1
popz.v
push.i 99
conv.i.v
pop.v.v $x$
push.i 1
conv.i.v
pop.v.v $hp$ scope=global
push.i 0
conv.i.v
pop.v.v $score$
push.i 2
conv.i.v
push.i 1
pop.v.v $alarm$ index
push.s "slot.sav"
conv.s.v
call.i game_load argc=1
popz.v
push.s "slot.sav"
conv.s.v
call.i game_load argc=1
popz.v
push.s "changed x="
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
b done
not_first:
push.g.v $step$
push.i 2
conv.i.v
set.v.v eq
bf not_second
; step 2: what the load restored; then a file that is not a saved game
push.s "loaded x="
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
push.s " alarm1="
conv.s.v
add.v.v
push.i 1
push.v $alarm$ index
call.i string argc=1
add.v.v
push.s " hp="
conv.s.v
add.v.v
push.g.v $hp$
call.i string argc=1
add.v.v
push.s " score="
conv.s.v
add.v.v
push.v $score$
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
push.i 55
conv.i.v
pop.v.v $x$
push.s "game.win"
conv.s.v
call.i game_load argc=1
popz.v
b done
not_second:
; step 3: the refused load changed nothing
push.s "after refused load x="
conv.s.v
push.v $x$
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
