.builtin x
.builtin y
; x += vx    (a built-in variable updated by an instance variable)
push.v $x$
push.v $vx$
add.v.v
pop.v.v $x$
; y -= 2     (pushi.e made a variable)
push.v $y$
push.i.e 2
conv.i.v
sub.v.v
pop.v.v $y$
; vy *= 2    (push.d with a typed operator)
push.v $vy$
push.d 2
mul.d.v
pop.v.v $vy$
; other.vx += 1   (push.i with a typed operator; other is self here)
push.v $vx$ scope=other
push.i 1
add.i.v
pop.v.v $vx$ scope=other
; global.g += 0.25   (push.d made a variable)
push.v $g$ scope=global
push.d 0.25
conv.d.v
add.v.v
pop.v.v $g$ scope=global
; y = y * 1   (push.l made a variable)
push.v $y$
push.l 1
conv.l.v
mul.v.v
pop.v.v $y$
; n += 1   (push.e with a typed operator)
push.v $n$
push.e 1
add.i.v
pop.v.v $n$
; x -= vy / vy  keeps x: vx updated by vy and back
push.v $vx$
push.v $vy$
add.v.v
pop.v.v $vx$
push.v $vx$
push.v $vy$
sub.v.v
pop.v.v $vx$
push.v $x$
call.i string argc=1
call.i show_debug_message argc=1
popz.v
push.v $y$
call.i string argc=1
call.i show_debug_message argc=1
popz.v
push.v $vx$
call.i string argc=1
call.i show_debug_message argc=1
popz.v
push.v $vy$
call.i string argc=1
call.i show_debug_message argc=1
popz.v
push.v $g$ scope=global
call.i string argc=1
call.i show_debug_message argc=1
popz.v
; if (x > 16) { made = x; show "x > 16" }   (push.d made a variable)
push.v $x$
push.d 16
conv.d.v
set.v.v gt
bf a1
push.v $x$
pop.v.v $made$
push.s "x > 16"
conv.s.v
call.i show_debug_message argc=1
popz.v
a1:
; if (y < 17) show "y < 17"   (push.i with a typed comparison)
push.v $y$
push.i 17
set.i.v lt
bf a2
push.s "y < 17"
conv.s.v
call.i show_debug_message argc=1
popz.v
a2:
; if !(vy >= 6) show "vy < 6"   (pushi.e made a variable, left by bt)
push.v $vy$
push.i.e 6
conv.i.v
set.v.v ge
bt a3
push.s "vy < 6"
conv.s.v
call.i show_debug_message argc=1
popz.v
a3:
; if (global.g == 0.5) show "g is 0.5"   (push.d with a typed comparison)
push.v $g$ scope=global
push.d 0.5
set.d.v eq
bf a4
push.s "g is 0.5"
conv.s.v
call.i show_debug_message argc=1
popz.v
a4:
; if (vx != 5) show "vx is not 5"   (push.e with a typed comparison)
push.v $vx$
push.e 5
set.i.v ne
bf a5
push.s "vx is not 5"
conv.s.v
call.i show_debug_message argc=1
popz.v
a5:
; if (vy > vx) show "vy > vx"   (a variable tested against another)
push.v $vy$
push.v $vx$
set.v.v gt
bf a6
push.s "vy > vx"
conv.s.v
call.i show_debug_message argc=1
popz.v
a6:
; if (x <= y) show "x <= y"   (built-in variables)
push.v $x$
push.v $y$
set.v.v le
bf a7
push.s "x <= y"
conv.s.v
call.i show_debug_message argc=1
popz.v
a7:
; if (n == 3) { show made; if (never_set > 0) show "not reached" }
push.v $n$
push.l 3
conv.l.v
set.v.v eq
bf done
push.v $made$
call.i string argc=1
call.i show_debug_message argc=1
popz.v
push.v $never_set$
push.d 0
conv.d.v
set.v.v gt
bf done
push.s "not reached"
conv.s.v
call.i show_debug_message argc=1
popz.v
done:
