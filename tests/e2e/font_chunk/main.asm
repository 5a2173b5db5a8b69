; Each line prints one font built-in's answer.
push.d 0
conv.d.v
call.i font_exists argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i font_get_name argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i font_get_fontname argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i font_get_size argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i font_get_bold argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i font_get_italic argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i font_get_first argc=1
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i font_get_last argc=1
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i font_exists argc=1
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i font_get_name argc=1
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i font_get_fontname argc=1
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i font_get_first argc=1
call.i show_debug_message argc=1
popz.v
push.d 2
conv.d.v
call.i font_get_first argc=1
call.i show_debug_message argc=1
popz.v
push.d 2
conv.d.v
call.i font_get_last argc=1
call.i show_debug_message argc=1
popz.v
push.s "fnt_aa"
conv.s.v
call.i asset_get_index argc=1
call.i show_debug_message argc=1
popz.v
push.s "fnt_aa"
conv.s.v
call.i asset_get_type argc=1
call.i show_debug_message argc=1
popz.v
