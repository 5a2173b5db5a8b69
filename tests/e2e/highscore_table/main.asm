.builtin score
push.s ""
conv.s.v
push.s "nobody"
conv.s.v
push.s "Top"
conv.s.v
call.i highscore_set_strings argc=3
popz.v
call.i highscore_clear argc=0
popz.v
push.d 5
conv.d.v
push.s "five"
conv.s.v
call.i highscore_add argc=2
popz.v
push.d 9
conv.d.v
push.s "nine"
conv.s.v
call.i highscore_add argc=2
popz.v
push.d 7
conv.d.v
push.s "seven"
conv.s.v
call.i highscore_add argc=2
popz.v
push.d 7
conv.d.v
push.s "tie"
conv.s.v
call.i highscore_add argc=2
popz.v
push.i 8
pop.v.i $score$
call.i highscore_add_current argc=0
popz.v
push.d 1
conv.d.v
call.i highscore_name argc=1
push.s "="
conv.s.v
add.v.v
push.d 1
conv.d.v
call.i highscore_value argc=1
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.d 2
conv.d.v
call.i highscore_name argc=1
push.s "="
conv.s.v
add.v.v
push.d 2
conv.d.v
call.i highscore_value argc=1
call.i string argc=1
add.v.v
add.v.v
push.s " "
conv.s.v
add.v.v
push.d 3
conv.d.v
call.i highscore_name argc=1
push.s "="
conv.s.v
add.v.v
push.d 3
conv.d.v
call.i highscore_value argc=1
call.i string argc=1
add.v.v
add.v.v
push.s " "
conv.s.v
add.v.v
push.d 4
conv.d.v
call.i highscore_name argc=1
push.s "="
conv.s.v
add.v.v
push.d 4
conv.d.v
call.i highscore_value argc=1
call.i string argc=1
add.v.v
add.v.v
push.s " "
conv.s.v
add.v.v
push.d 5
conv.d.v
call.i highscore_name argc=1
push.s "="
conv.s.v
add.v.v
push.d 5
conv.d.v
call.i highscore_value argc=1
call.i string argc=1
add.v.v
add.v.v
push.s " "
conv.s.v
add.v.v
push.d 6
conv.d.v
call.i highscore_name argc=1
push.s "="
conv.s.v
add.v.v
push.d 6
conv.d.v
call.i highscore_value argc=1
call.i string argc=1
add.v.v
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i highscore_name argc=1
push.s "="
conv.s.v
add.v.v
push.d 0
conv.d.v
call.i highscore_value argc=1
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.d 11
conv.d.v
call.i highscore_name argc=1
push.s "="
conv.s.v
add.v.v
push.d 11
conv.d.v
call.i highscore_value argc=1
call.i string argc=1
add.v.v
add.v.v
push.s " "
conv.s.v
add.v.v
push.d 10
conv.d.v
call.i highscore_name argc=1
push.s "="
conv.s.v
add.v.v
push.d 10
conv.d.v
call.i highscore_value argc=1
call.i string argc=1
add.v.v
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 125
conv.d.v
push.d 200
conv.d.v
push.d 20
conv.d.v
push.d 10
conv.d.v
call.i draw_highscore argc=4
popz.v
call.i highscore_clear argc=0
popz.v
push.d 1
conv.d.v
call.i highscore_name argc=1
push.s "="
conv.s.v
add.v.v
push.d 1
conv.d.v
call.i highscore_value argc=1
call.i string argc=1
add.v.v
push.s " "
conv.s.v
add.v.v
push.d 10
conv.d.v
call.i highscore_name argc=1
push.s "="
conv.s.v
add.v.v
push.d 10
conv.d.v
call.i highscore_value argc=1
call.i string argc=1
add.v.v
add.v.v
call.i show_debug_message argc=1
popz.v
