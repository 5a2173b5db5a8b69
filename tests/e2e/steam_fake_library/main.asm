call.i steam_initialised argc=0
call.i show_debug_message argc=1
popz.v
call.i steam_get_app_id argc=0
call.i show_debug_message argc=1
popz.v
call.i steam_get_persona_name argc=0
call.i show_debug_message argc=1
popz.v
call.i steam_is_user_logged_on argc=0
call.i show_debug_message argc=1
popz.v
push.i 6
conv.i.v
call.i steam_activate_overlay argc=1
call.i show_debug_message argc=1
popz.v
push.i 5
conv.i.v
call.i steam_activate_overlay argc=1
call.i show_debug_message argc=1
popz.v
push.i 3
conv.i.v
push.s "abc"
conv.s.v
push.s "save.txt"
conv.s.v
call.i steam_file_write argc=3
call.i show_debug_message argc=1
popz.v
push.s "save.txt"
conv.s.v
call.i steam_file_read argc=1
call.i show_debug_message argc=1
popz.v
