push.s "set returns "
conv.s.v
push.i 1
conv.i.v
call.i gpu_set_blendmode argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "blendmode "
conv.s.v
call.i gpu_get_blendmode argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 1
conv.i.v
push.i 2
conv.i.v
push.i 6
conv.i.v
push.i 5
conv.i.v
call.i gpu_set_blendmode_ext_sepalpha argc=4
popz.v
push.s "sepalpha blendmode "
conv.s.v
call.i gpu_get_blendmode argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
call.i gpu_get_state argc=0
pop.v.v $m$ scope=global
push.s "sepalphaenable "
conv.s.v
push.s "sepalphaenable"
conv.s.v
push.v $m$ scope=global
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "maxmip0 "
conv.s.v
push.s "maxmip0"
conv.s.v
push.v $m$ scope=global
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; fog off keeps colour, start and end; the array form sets them
push.i 100
conv.i.v
push.i 10
conv.i.v
push.i 255
conv.i.v
push.i 1
conv.i.v
call.i gpu_set_fog argc=4
popz.v
push.i 200
conv.i.v
push.i 20
conv.i.v
push.i 65280
conv.i.v
push.i 0
conv.i.v
call.i gpu_set_fog argc=4
popz.v
push.s "fog "
conv.s.v
call.i gpu_get_fog argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; gpu_set_fog([true, 255, 10, 100])
push.i 100
conv.i.v
push.i 10
conv.i.v
push.i 255
conv.i.v
push.i 1
conv.i.v
call.i @@NewTKLArray@@ argc=4
call.i gpu_set_fog argc=1
popz.v
push.v $m$ scope=global
call.i ds_map_destroy argc=1
popz.v
call.i gpu_get_state argc=0
pop.v.v $m$ scope=global
push.s "fogcolor "
conv.s.v
push.s "fogcolor"
conv.s.v
push.v $m$ scope=global
call.i ds_map_find_value argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; a map of two entries (and one key of no state, and a sampler key of stage 9) changes exactly two
call.i ds_map_create argc=0
pop.v.v $n$ scope=global
push.i 3
conv.i.v
push.s "zfunc"
conv.s.v
push.v $n$ scope=global
call.i ds_map_add argc=3
popz.v
push.i 0
conv.i.v
push.s "addressu2"
conv.s.v
push.v $n$ scope=global
call.i ds_map_add argc=3
popz.v
push.i 7
conv.i.v
push.s "nothing"
conv.s.v
push.v $n$ scope=global
call.i ds_map_add argc=3
popz.v
push.i 1
conv.i.v
push.s "addressv9"
conv.s.v
push.v $n$ scope=global
call.i ds_map_add argc=3
popz.v
push.s "set state "
conv.s.v
push.v $n$ scope=global
call.i gpu_set_state argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "zfunc "
conv.s.v
call.i gpu_get_zfunc argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "repeat stage 2 "
conv.s.v
push.i 2
conv.i.v
call.i gpu_get_texrepeat_ext argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "repeat stage 3 "
conv.s.v
push.i 3
conv.i.v
call.i gpu_get_texrepeat_ext argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; wrong counts report and give the default
push.s "aniso "
conv.s.v
call.i gpu_get_tex_max_aniso argc=0
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "aniso with an argument "
conv.s.v
push.i 1
conv.i.v
call.i gpu_get_tex_max_aniso argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "blendenable with two "
conv.s.v
push.i 2
conv.i.v
push.i 1
conv.i.v
call.i gpu_set_blendenable argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
