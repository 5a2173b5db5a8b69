.builtin os_type
.builtin os_device
push.v $os_type$
call.i show_debug_message argc=1
popz.v
push.v $os_device$
call.i show_debug_message argc=1
popz.v
call.i os_get_info argc=0
pop.v.v $info$ scope=global
push.v $info$ scope=global
call.i ds_map_size argc=1
call.i show_debug_message argc=1
popz.v
push.s "udid"
conv.s.v
push.v $info$ scope=global
call.i ds_map_exists argc=2
call.i show_debug_message argc=1
popz.v
push.s "video_adapter_vendorid"
conv.s.v
push.v $info$ scope=global
call.i ds_map_find_value argc=2
call.i show_debug_message argc=1
popz.v
call.i os_get_language argc=0
call.i show_debug_message argc=1
popz.v
call.i os_get_region argc=0
call.i show_debug_message argc=1
popz.v
call.i clipboard_has_text argc=0
call.i show_debug_message argc=1
popz.v
push.s "Grüße ✓"
conv.s.v
call.i clipboard_set_text argc=1
popz.v
call.i clipboard_has_text argc=0
call.i show_debug_message argc=1
popz.v
call.i clipboard_get_text argc=0
call.i show_debug_message argc=1
popz.v
push.s "abc"
conv.s.v
call.i md5_string_utf8 argc=1
call.i show_debug_message argc=1
popz.v
push.s "abc"
conv.s.v
call.i md5_string_unicode argc=1
call.i show_debug_message argc=1
popz.v
push.s "abc"
conv.s.v
call.i sha1_string_utf8 argc=1
call.i show_debug_message argc=1
popz.v
push.s "abc"
conv.s.v
call.i base64_encode argc=1
call.i show_debug_message argc=1
popz.v
push.s "YWJj"
conv.s.v
call.i base64_decode argc=1
call.i show_debug_message argc=1
popz.v
push.s "YW=J"
conv.s.v
call.i base64_decode argc=1
call.i show_debug_message argc=1
popz.v
push.s "hello.txt"
conv.s.v
call.i md5_file argc=1
call.i show_debug_message argc=1
popz.v
push.s "x"
conv.s.v
call.i url_get_domain argc=1
call.i show_debug_message argc=1
popz.v
call.i code_is_compiled argc=0
call.i show_debug_message argc=1
popz.v
call.i xboxlive_get_user_count argc=0
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
call.i push_get_first_local_notification argc=1
call.i show_debug_message argc=1
popz.v
call.i facebook_status argc=0
call.i show_debug_message argc=1
popz.v
call.i achievement_available argc=0
call.i show_debug_message argc=1
popz.v
call.i os_is_paused argc=0
call.i show_debug_message argc=1
popz.v
push.d 65
conv.d.v
push.d 10
conv.d.v
push.d 10
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
call.i virtual_key_add argc=5
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i virtual_key_delete argc=1
popz.v
push.d 65
conv.d.v
push.d 10
conv.d.v
push.d 10
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
call.i virtual_key_add argc=5
call.i show_debug_message argc=1
popz.v
push.d 4
conv.d.v
call.i ads_disable argc=1
popz.v
push.d 5
conv.d.v
call.i ads_disable argc=1
popz.v
push.s "done"
conv.s.v
call.i show_debug_message argc=1
popz.v
