; names = Object.keys(this instance as a script object)
call.i @@This@@ argc=0
push.v $Object$ scope=global
dup.v 0
push.v $keys$ scope=-9
call.v argc=1
pop.v.v $names$ scope=local
; show names.indexOf("x") != -1: the instance has its own "x"
push.s "x"
conv.s.v
push.v $names$ scope=local
dup.v 0
push.v $indexOf$ scope=-9
call.v argc=1
push.d -1
conv.d.v
set.v.v ne
conv.b.v
call.i show_debug_message argc=1
popz.v
; show names.indexOf("speed") != -1
push.s "speed"
conv.s.v
push.v $names$ scope=local
dup.v 0
push.v $indexOf$ scope=-9
call.v argc=1
push.d -1
conv.d.v
set.v.v ne
conv.b.v
call.i show_debug_message argc=1
popz.v
; show names.indexOf("room"): "room" is the namespace object's, not the instance's
push.s "room"
conv.s.v
push.v $names$ scope=local
dup.v 0
push.v $indexOf$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
; show tk.room: "room" is read through "tk" (the room running, 0)
push.v $tk$ scope=global
push.v $room$ scope=-9
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
