.builtin x
; if (keyboard_check(vk_right)) x += 4
push.i vk_right
conv.i.v
call.i keyboard_check argc=1
conv.v.b
bf moved
push.v $x$
push.i 4
add.i.v
pop.v.v $x$
; show_debug_message("x=" + string(x))
moved: push.s "x="
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; if (++steps >= 4) game_end()
push.v $steps$
push.i 1
add.i.v
pop.v.v $steps$
push.v $steps$
push.d 4
set.d.v ge
bf done
call.i game_end argc=0
popz.v
done: exit.i
