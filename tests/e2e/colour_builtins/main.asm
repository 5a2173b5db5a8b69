push.i 0
conv.i.v
push.i 128
conv.i.v
push.i 255
conv.i.v
call.i make_colour_rgb argc=3
call.i show_debug_message argc=1
popz.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 256
conv.i.v
call.i make_color_rgb argc=3
call.i show_debug_message argc=1
popz.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i -1
conv.i.v
call.i make_colour_rgb argc=3
call.i show_debug_message argc=1
popz.v
push.i 255
conv.i.v
push.i 255
conv.i.v
push.i 0
conv.i.v
call.i make_colour_hsv argc=3
call.i show_debug_message argc=1
popz.v
push.i 16711680
conv.i.v
call.i colour_get_hue argc=1
call.i show_debug_message argc=1
popz.v
push.i 16711680
conv.i.v
call.i color_get_blue argc=1
call.i show_debug_message argc=1
popz.v
push.i -1
conv.i.v
call.i colour_get_red argc=1
call.i show_debug_message argc=1
popz.v
push.d 0.5
conv.d.v
push.i 0
conv.i.v
push.i 3
conv.i.v
call.i merge_colour argc=3
call.i show_debug_message argc=1
popz.v
push.i 2
conv.i.v
push.i 255
conv.i.v
push.i 0
conv.i.v
call.i merge_colour argc=3
call.i show_debug_message argc=1
popz.v
push.i 8421504
conv.i.v
call.i colour_get_saturation argc=1
call.i show_debug_message argc=1
popz.v
push.i -1
conv.i.v
call.i draw_set_colour argc=1
popz.v
call.i draw_get_colour argc=0
call.i show_debug_message argc=1
popz.v
push.d 0.5
conv.d.v
call.i draw_set_alpha argc=1
popz.v
call.i draw_get_alpha argc=0
call.i show_debug_message argc=1
popz.v
call.i draw_get_colour argc=0
call.i show_debug_message argc=1
popz.v
