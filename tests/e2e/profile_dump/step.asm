; n = abs(n) + 1 (a built-in called every step); nothing more before the 45th step
push.v $n$ scope=global
call.i abs argc=1
push.d 1
add.d.v
pop.v.v $n$ scope=global
push.v $n$ scope=global
push.d 45
set.d.v eq
bf done
; h = file_text_open_read("prof.txt")
push.s "prof.txt"
conv.s.v
call.i file_text_open_read argc=1
pop.v.v $h$ scope=global
; no report: nothing more (the expected lines then miss)
push.v $h$ scope=global
push.d 0
set.d.v lt
bt done
push.v $h$ scope=global
call.i file_text_read_string argc=1
pop.v.v $s$ scope=global
push.v $h$ scope=global
call.i file_text_readln argc=1
popz.v
push.v $s$ scope=global
call.i show_debug_message argc=1
popz.v
push.v $h$ scope=global
call.i file_text_read_string argc=1
pop.v.v $s$ scope=global
push.v $h$ scope=global
call.i file_text_readln argc=1
popz.v
push.v $s$ scope=global
call.i show_debug_message argc=1
popz.v
push.v $h$ scope=global
call.i file_text_read_string argc=1
pop.v.v $s$ scope=global
push.v $h$ scope=global
call.i file_text_readln argc=1
popz.v
push.d 12
conv.d.v
push.d 1
conv.d.v
push.v $s$ scope=global
call.i string_copy argc=3
call.i show_debug_message argc=1
popz.v
push.v $h$ scope=global
call.i file_text_read_string argc=1
pop.v.v $s$ scope=global
push.v $h$ scope=global
call.i file_text_readln argc=1
popz.v
push.d 15
conv.d.v
push.d 1
conv.d.v
push.v $s$ scope=global
call.i string_copy argc=3
call.i show_debug_message argc=1
popz.v
push.v $h$ scope=global
call.i file_text_read_string argc=1
pop.v.v $s$ scope=global
push.v $h$ scope=global
call.i file_text_readln argc=1
popz.v
push.d 23
conv.d.v
push.d 1
conv.d.v
push.v $s$ scope=global
call.i string_copy argc=3
call.i show_debug_message argc=1
popz.v
push.v $h$ scope=global
call.i file_text_read_string argc=1
pop.v.v $s$ scope=global
push.v $h$ scope=global
call.i file_text_readln argc=1
popz.v
push.d 22
conv.d.v
push.d 1
conv.d.v
push.v $s$ scope=global
call.i string_copy argc=3
call.i show_debug_message argc=1
popz.v
push.v $h$ scope=global
call.i file_text_read_string argc=1
pop.v.v $s$ scope=global
push.v $h$ scope=global
call.i file_text_readln argc=1
popz.v
push.v $s$ scope=global
call.i show_debug_message argc=1
popz.v
push.v $h$ scope=global
call.i file_text_read_string argc=1
pop.v.v $s$ scope=global
push.v $h$ scope=global
call.i file_text_readln argc=1
popz.v
push.v $s$ scope=global
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
pop.v.v $f0$ scope=global
push.d 0
conv.d.v
pop.v.v $f1$ scope=global
push.d 0
conv.d.v
pop.v.v $f2$ scope=global
push.d 0
conv.d.v
pop.v.v $f3$ scope=global
push.d 0
conv.d.v
pop.v.v $f4$ scope=global
loop: push.v $h$ scope=global
call.i file_text_eof argc=1
conv.v.b
bt close
push.v $h$ scope=global
call.i file_text_read_string argc=1
pop.v.v $s$ scope=global
push.v $h$ scope=global
call.i file_text_readln argc=1
popz.v
push.v $s$ scope=global
push.s "[DoAStep]"
conv.s.v
call.i string_pos argc=2
push.d 1
set.d.v eq
bf skip0
push.d 1
conv.d.v
pop.v.v $f0$ scope=global
skip0: push.d 0
popz.d
push.v $s$ scope=global
push.s "[HandleStep]"
conv.s.v
call.i string_pos argc=2
push.d 1
set.d.v eq
bf skip1
push.d 1
conv.d.v
pop.v.v $f1$ scope=global
skip1: push.d 0
popz.d
push.v $s$ scope=global
push.s "[RoomSpeedSync]"
conv.s.v
call.i string_pos argc=2
push.d 1
set.d.v eq
bf skip2
push.d 1
conv.d.v
pop.v.v $f2$ scope=global
skip2: push.d 0
popz.d
push.v $s$ scope=global
push.s "tkl_Object_oProbe_Step_0"
conv.s.v
call.i string_pos argc=2
push.d 1
set.d.v eq
bf skip3
push.d 1
conv.d.v
pop.v.v $f3$ scope=global
skip3: push.d 0
popz.d
push.v $s$ scope=global
push.s "abs"
conv.s.v
call.i string_pos argc=2
push.d 1
set.d.v eq
bf skip4
push.d 1
conv.d.v
pop.v.v $f4$ scope=global
skip4: push.d 0
popz.d
b loop
close: push.v $h$ scope=global
call.i file_text_close argc=1
popz.v
push.v $f0$ scope=global
push.d 1
set.d.v eq
bf hide0
push.s "[DoAStep]"
conv.s.v
call.i show_debug_message argc=1
popz.v
hide0: push.d 0
popz.d
push.v $f1$ scope=global
push.d 1
set.d.v eq
bf hide1
push.s "[HandleStep]"
conv.s.v
call.i show_debug_message argc=1
popz.v
hide1: push.d 0
popz.d
push.v $f2$ scope=global
push.d 1
set.d.v eq
bf hide2
push.s "[RoomSpeedSync]"
conv.s.v
call.i show_debug_message argc=1
popz.v
hide2: push.d 0
popz.d
push.v $f3$ scope=global
push.d 1
set.d.v eq
bf hide3
push.s "tkl_Object_oProbe_Step_0"
conv.s.v
call.i show_debug_message argc=1
popz.v
hide3: push.d 0
popz.d
push.v $f4$ scope=global
push.d 1
set.d.v eq
bf hide4
push.s "abs"
conv.s.v
call.i show_debug_message argc=1
popz.v
hide4: push.d 0
popz.d
done: push.d 0
popz.d
