; Create of oCtl: relative moves, a relative create, score, tests, the stop key, a bad move
.builtin x
.builtin hspeed
.builtin speed
.builtin score
.builtin argument_relative
push.i 1
conv.i.v
call.i action_set_relative argc=1
popz.v
push.i 0
conv.i.v
push.i 5
conv.i.v
call.i action_move_to argc=2
popz.v
push.i 2
conv.i.v
call.i action_set_hspeed argc=1
popz.v
push.i 2
conv.i.v
call.i action_set_hspeed argc=1
popz.v
push.s "relative x "
conv.s.v
push.v $x$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "relative hspeed "
conv.s.v
push.v $hspeed$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 2
conv.i.v
push.i 1
conv.i.v
push.i 1
conv.i.v
call.i action_create_object argc=3
popz.v
push.s "creator relative after create "
conv.s.v
push.v $argument_relative$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 10
conv.i.v
call.i action_set_score argc=1
popz.v
push.i 5
conv.i.v
call.i action_set_score argc=1
popz.v
push.s "score "
conv.s.v
push.v $score$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "score is 15 "
conv.s.v
push.i 0
conv.i.v
push.i 15
conv.i.v
push.v $score$
call.i action_if_variable argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "abc before abd "
conv.s.v
push.i 1
conv.i.v
push.s "abd"
conv.s.v
push.s "abc"
conv.s.v
call.i action_if_variable argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 0
conv.i.v
call.i action_set_relative argc=1
popz.v
push.i 4
conv.i.v
push.s "000010000"
conv.s.v
call.i action_move argc=2
popz.v
push.s "stop key speed "
conv.s.v
push.v $speed$
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 4
conv.i.v
push.s "bad"
conv.s.v
call.i action_move argc=2
popz.v
push.i 0
conv.i.v
push.i 2
conv.i.v
call.i action_set_alarm argc=2
popz.v
