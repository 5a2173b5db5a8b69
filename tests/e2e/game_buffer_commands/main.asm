; show_debug_message(game_save_buffer(5))
push.i 5
conv.i.v
call.i game_save_buffer argc=1
call.i show_debug_message argc=1
popz.v
; show_debug_message(game_load_buffer(5))
push.i 5
conv.i.v
call.i game_load_buffer argc=1
call.i show_debug_message argc=1
popz.v
