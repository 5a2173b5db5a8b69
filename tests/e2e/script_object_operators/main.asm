; mul mode 1: 6 '2'
push.d 6
conv.d.v
push.s "2"
conv.s.v
mul.v.v mode=1
call.i show_debug_message argc=1
popz.v
; mul mode 1: '3' true
push.s "3"
conv.s.v
push.b true
conv.b.v
mul.v.v mode=1
call.i show_debug_message argc=1
popz.v
; mul mode 1: 2 undefined
push.d 2
conv.d.v
mul.u.v mode=1
call.i show_debug_message argc=1
popz.v
; div mode 1: 7 2
push.d 7
conv.d.v
push.d 2
conv.d.v
div.v.v mode=1
call.i show_debug_message argc=1
popz.v
; div mode 1: '9' '3'
push.s "9"
conv.s.v
push.s "3"
conv.s.v
div.v.v mode=1
call.i show_debug_message argc=1
popz.v
; div mode 1: true 4
push.b true
conv.b.v
push.d 4
conv.d.v
div.v.v mode=1
call.i show_debug_message argc=1
popz.v
; div mode 1: undefined 1
push.d 1
conv.d.v
div.v.u mode=1
call.i show_debug_message argc=1
popz.v
; sub mode 1: '3' 1
push.s "3"
conv.s.v
push.d 1
conv.d.v
sub.v.v mode=1
call.i show_debug_message argc=1
popz.v
; sub mode 1: 10 3
push.d 10
conv.d.v
push.d 3
conv.d.v
sub.v.v mode=1
call.i show_debug_message argc=1
popz.v
; sub mode 1: true '1'
push.b true
conv.b.v
push.s "1"
conv.s.v
sub.v.v mode=1
call.i show_debug_message argc=1
popz.v
; sub mode 1: undefined 1
push.d 1
conv.d.v
sub.v.u mode=1
call.i show_debug_message argc=1
popz.v
; mod mode 1: 5 0
push.d 5
conv.d.v
push.d 0
conv.d.v
mod.v.v mode=1
call.i show_debug_message argc=1
popz.v
; mod mode 1: 7 '3'
push.d 7
conv.d.v
push.s "3"
conv.s.v
mod.v.v mode=1
call.i show_debug_message argc=1
popz.v
; mod mode 1: -7 3
push.d -7
conv.d.v
push.d 3
conv.d.v
mod.v.v mode=1
call.i show_debug_message argc=1
popz.v
; mod mode 1: 5.5 2
push.d 5.5
conv.d.v
push.d 2
conv.d.v
mod.v.v mode=1
call.i show_debug_message argc=1
popz.v
; mod mode 1: 0 5
push.d 0
conv.d.v
push.d 5
conv.d.v
mod.v.v mode=1
call.i show_debug_message argc=1
popz.v
; mod mode 1: true undefined
push.b true
conv.b.v
mod.u.v mode=1
call.i show_debug_message argc=1
popz.v
; add mode 1: '3' 1
push.s "3"
conv.s.v
push.d 1
conv.d.v
add.v.v mode=1
call.i show_debug_message argc=1
popz.v
; add mode 1: 1 2
push.d 1
conv.d.v
push.d 2
conv.d.v
add.v.v mode=1
call.i show_debug_message argc=1
popz.v
; add mode 1: true 1
push.b true
conv.b.v
push.d 1
conv.d.v
add.v.v mode=1
call.i show_debug_message argc=1
popz.v
; add mode 1: 'a' undefined
push.s "a"
conv.s.v
add.u.v mode=1
call.i show_debug_message argc=1
popz.v
; add mode 1: 1 undefined
push.d 1
conv.d.v
add.u.v mode=1
call.i show_debug_message argc=1
popz.v
; add mode 1: true 'x'
push.b true
conv.b.v
push.s "x"
conv.s.v
add.v.v mode=1
call.i show_debug_message argc=1
popz.v
; add mode 2: '3' 1
push.s "3"
conv.s.v
push.d 1
conv.d.v
add.v.v mode=2
call.i show_debug_message argc=1
popz.v
; add mode 2: true true
push.b true
conv.b.v
push.b true
conv.b.v
add.v.v mode=2
call.i show_debug_message argc=1
popz.v
; add mode 2: 'a' 1
push.s "a"
conv.s.v
push.d 1
conv.d.v
add.v.v mode=2
call.i show_debug_message argc=1
popz.v
; and mode 1: 12 '10'
push.d 12
conv.d.v
push.s "10"
conv.s.v
and.v.v mode=1
call.i show_debug_message argc=1
popz.v
; and mode 1: true 3
push.b true
conv.b.v
push.d 3
conv.d.v
and.v.v mode=1
call.i show_debug_message argc=1
popz.v
; and mode 1: undefined 7
push.d 7
conv.d.v
and.v.u mode=1
call.i show_debug_message argc=1
popz.v
; or mode 1: 12 3
push.d 12
conv.d.v
push.d 3
conv.d.v
or.v.v mode=1
call.i show_debug_message argc=1
popz.v
; or mode 1: '8' true
push.s "8"
conv.s.v
push.b true
conv.b.v
or.v.v mode=1
call.i show_debug_message argc=1
popz.v
; or mode 1: 2.9 undefined
push.d 2.9
conv.d.v
or.u.v mode=1
call.i show_debug_message argc=1
popz.v
; xor mode 1: '5' 1
push.s "5"
conv.s.v
push.d 1
conv.d.v
xor.v.v mode=1
call.i show_debug_message argc=1
popz.v
; xor mode 1: true true
push.b true
conv.b.v
push.b true
conv.b.v
xor.v.v mode=1
call.i show_debug_message argc=1
popz.v
; xor mode 1: undefined -1
push.d -1
conv.d.v
xor.v.u mode=1
call.i show_debug_message argc=1
popz.v
; shl mode 1: 1 '4'
push.d 1
conv.d.v
push.s "4"
conv.s.v
shl.v.v mode=1
call.i show_debug_message argc=1
popz.v
; shl mode 1: true 33
push.b true
conv.b.v
push.d 33
conv.d.v
shl.v.v mode=1
call.i show_debug_message argc=1
popz.v
; shl mode 1: 'x' 1
push.s "x"
conv.s.v
push.d 1
conv.d.v
shl.v.v mode=1
call.i show_debug_message argc=1
popz.v
; shr mode 1: -16 2
push.d -16
conv.d.v
push.d 2
conv.d.v
shr.v.v mode=1
call.i show_debug_message argc=1
popz.v
; shr mode 1: '64' true
push.s "64"
conv.s.v
push.b true
conv.b.v
shr.v.v mode=1
call.i show_debug_message argc=1
popz.v
; shr mode 1: -1 28
push.d -1
conv.d.v
push.d 28
conv.d.v
shr.v.v mode=1 unsigned
call.i show_debug_message argc=1
popz.v
; shr mode 1: undefined 1
push.d 1
conv.d.v
shr.v.u mode=1 unsigned
call.i show_debug_message argc=1
popz.v
; and mode 2: 12 '10'
push.d 12
conv.d.v
push.s "10"
conv.s.v
and.v.v mode=2
call.i show_debug_message argc=1
popz.v
; and mode 2: true 3
push.b true
conv.b.v
push.d 3
conv.d.v
and.v.v mode=2
call.i show_debug_message argc=1
popz.v
; and mode 2: undefined 7
push.d 7
conv.d.v
and.v.u mode=2
call.i show_debug_message argc=1
popz.v
; or mode 2: 12 3
push.d 12
conv.d.v
push.d 3
conv.d.v
or.v.v mode=2
call.i show_debug_message argc=1
popz.v
; or mode 2: '8' true
push.s "8"
conv.s.v
push.b true
conv.b.v
or.v.v mode=2
call.i show_debug_message argc=1
popz.v
; or mode 2: 2.9 undefined
push.d 2.9
conv.d.v
or.u.v mode=2
call.i show_debug_message argc=1
popz.v
; xor mode 2: '5' 1
push.s "5"
conv.s.v
push.d 1
conv.d.v
xor.v.v mode=2
call.i show_debug_message argc=1
popz.v
; xor mode 2: true true
push.b true
conv.b.v
push.b true
conv.b.v
xor.v.v mode=2
call.i show_debug_message argc=1
popz.v
; xor mode 2: undefined -1
push.d -1
conv.d.v
xor.v.u mode=2
call.i show_debug_message argc=1
popz.v
; shl mode 2: 1 '4'
push.d 1
conv.d.v
push.s "4"
conv.s.v
shl.v.v mode=2
call.i show_debug_message argc=1
popz.v
; shl mode 2: true 33
push.b true
conv.b.v
push.d 33
conv.d.v
shl.v.v mode=2
call.i show_debug_message argc=1
popz.v
; shl mode 2: 'x' 1
push.s "x"
conv.s.v
push.d 1
conv.d.v
shl.v.v mode=2
call.i show_debug_message argc=1
popz.v
; shr mode 2: -16 2
push.d -16
conv.d.v
push.d 2
conv.d.v
shr.v.v mode=2
call.i show_debug_message argc=1
popz.v
; shr mode 2: '64' true
push.s "64"
conv.s.v
push.b true
conv.b.v
shr.v.v mode=2
call.i show_debug_message argc=1
popz.v
; shr mode 2: -1 28
push.d -1
conv.d.v
push.d 28
conv.d.v
shr.v.v mode=2 unsigned
call.i show_debug_message argc=1
popz.v
; shr mode 2: undefined 1
push.d 1
conv.d.v
shr.v.u mode=2 unsigned
call.i show_debug_message argc=1
popz.v
; neg mode 1: '3'
push.s "3"
conv.s.v
neg.v.v mode=1
call.i show_debug_message argc=1
popz.v
; neg mode 1: true
push.b true
conv.b.v
neg.v.v mode=1
call.i show_debug_message argc=1
popz.v
; neg mode 1: 2.5
push.d 2.5
conv.d.v
neg.v.v mode=1
call.i show_debug_message argc=1
popz.v
; neg mode 1: undefined
neg.u.v mode=1
call.i show_debug_message argc=1
popz.v
; neg mode 2: '4'
push.s "4"
conv.s.v
neg.v.v mode=2
call.i show_debug_message argc=1
popz.v
; neg mode 2: true
push.b true
conv.b.v
neg.v.v mode=2
call.i show_debug_message argc=1
popz.v
; neg mode 2: undefined
neg.u.v mode=2
call.i show_debug_message argc=1
popz.v
; not mode 1: true
push.b true
conv.b.v
not.v.v mode=1
conv.b.v
call.i show_debug_message argc=1
popz.v
; not mode 1: ''
push.s ""
conv.s.v
not.v.v mode=1
conv.b.v
call.i show_debug_message argc=1
popz.v
; not mode 1: 0
push.d 0
conv.d.v
not.v.v mode=1
conv.b.v
call.i show_debug_message argc=1
popz.v
; not mode 1: '0'
push.s "0"
conv.s.v
not.v.v mode=1
conv.b.v
call.i show_debug_message argc=1
popz.v
; not mode 1: undefined
not.u.v mode=1
conv.b.v
call.i show_debug_message argc=1
popz.v
; not mode 2: '5'
push.s "5"
conv.s.v
not.v.v mode=2
call.i show_debug_message argc=1
popz.v
; not mode 2: true
push.b true
conv.b.v
not.v.v mode=2
call.i show_debug_message argc=1
popz.v
; not mode 2: undefined
not.u.v mode=2
call.i show_debug_message argc=1
popz.v
; conv mode 1: 5
push.d 5
conv.d.v
conv.v.b mode=1
conv.b.v
call.i show_debug_message argc=1
popz.v
; conv mode 1: ''
push.s ""
conv.s.v
conv.v.b mode=1
conv.b.v
call.i show_debug_message argc=1
popz.v
; conv mode 1: undefined
conv.u.b mode=1
conv.b.v
call.i show_debug_message argc=1
popz.v
; conv mode 1: false
push.b false
conv.b.v
conv.v.b mode=1
conv.b.v
call.i show_debug_message argc=1
popz.v
; conv mode 3: 'x'
push.s "x"
conv.s.v
conv.v.b mode=3
conv.b.v
call.i show_debug_message argc=1
popz.v
; conv mode 2: '12'
push.s "12"
conv.s.v
conv.v.v mode=2
call.i show_debug_message argc=1
popz.v
; conv mode 2: true
push.b true
conv.b.v
conv.v.v mode=2
call.i show_debug_message argc=1
popz.v
; conv mode 2: undefined
conv.u.v mode=2
call.i show_debug_message argc=1
popz.v
; conv mode 2: ' 0x10 '
push.s " 0x10 "
conv.s.v
conv.v.v mode=2
call.i show_debug_message argc=1
popz.v
; conv mode 6: ''
push.s ""
conv.s.v
conv.v.v mode=6
call.i show_debug_message argc=1
popz.v
call.i scr_err0 argc=0
call.i show_debug_message argc=1
popz.v
call.i scr_err1 argc=0
call.i show_debug_message argc=1
popz.v
call.i scr_err2 argc=0
call.i show_debug_message argc=1
popz.v
call.i scr_err3 argc=0
call.i show_debug_message argc=1
popz.v
call.i scr_err4 argc=0
call.i show_debug_message argc=1
popz.v
call.i scr_err5 argc=0
call.i show_debug_message argc=1
popz.v
call.i scr_err6 argc=0
call.i show_debug_message argc=1
popz.v
