.builtin x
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
bf second
; step 1: x is 4 at the first save, 5 at the second
push.s "slot.sav"
conv.s.v
call.i game_save argc=1
popz.v
push.i 5
conv.i.v
pop.v.v $x$
push.s "written "
conv.s.v
push.s "slot.sav"
conv.s.v
call.i game_save argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 6
conv.i.v
pop.v.v $x$
push.s "refused "
conv.s.v
push.s "../escape.sav"
conv.s.v
call.i game_save argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "failed "
conv.s.v
push.s "folder"
conv.s.v
call.i game_save argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 7
conv.i.v
pop.v.v $x$
push.s "slot.sav"
conv.s.v
call.i game_load argc=1
popz.v
b done
second:
push.s "loaded x="
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
done:
