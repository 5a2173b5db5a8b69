; c = camera_create() at (12345, 6789); the saved game (the same camera, id 2147483647) is loaded at the next step
call.i camera_create argc=0
pop.v.v $c$ scope=global
push.d 6789
conv.d.v
push.d 12345
conv.d.v
push.v $c$ scope=global
call.i camera_set_view_pos argc=3
popz.v
push.s "made "
conv.s.v
push.v $c$ scope=global
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "cam.sav"
conv.s.v
call.i game_load argc=1
popz.v
