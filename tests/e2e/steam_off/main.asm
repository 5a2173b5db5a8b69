call.i steam_initialised argc=0
call.i show_debug_message argc=1
popz.v
call.i steam_get_app_id argc=0
call.i show_debug_message argc=1
popz.v
call.i steam_get_user_steam_id argc=0
call.i show_debug_message argc=1
popz.v
call.i steam_get_persona_name argc=0
call.i show_debug_message argc=1
popz.v
push.s "save.txt"
conv.s.v
call.i steam_file_read argc=1
call.i show_debug_message argc=1
popz.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i steam_ugc_create_query_all argc=3
call.i show_debug_message argc=1
popz.v
call.i steam_stats_ready argc=0
call.i show_debug_message argc=1
popz.v
push.i 5
conv.i.v
call.i steam_activate_overlay argc=1
call.i show_debug_message argc=1
popz.v
push.i 10
conv.i.v
push.s "B"
conv.s.v
call.i steam_upload_score argc=2
call.i show_debug_message argc=1
popz.v
push.i 1234
conv.i.v
call.i steam_get_user_persona_name argc=1
call.i show_debug_message argc=1
popz.v
push.i 1
conv.i.v
call.i steam_ugc_send_query argc=1
call.i show_debug_message argc=1
popz.v
