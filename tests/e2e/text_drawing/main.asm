.string twolines "A\nB"
push.d 0
conv.d.v
call.i draw_set_font argc=1
popz.v
push.s "AB A"
conv.s.v
call.i string_width argc=1
call.i show_debug_message argc=1
popz.v
push.s @twolines
conv.s.v
call.i string_height argc=1
call.i show_debug_message argc=1
popz.v
push.d 12
conv.d.v
push.d -1
conv.d.v
push.s "AB AB AB"
conv.s.v
call.i string_width_ext argc=3
call.i show_debug_message argc=1
popz.v
push.d 12
conv.d.v
push.d -1
conv.d.v
push.s "AB AB AB"
conv.s.v
call.i string_height_ext argc=3
call.i show_debug_message argc=1
popz.v
push.s "A#B"
conv.s.v
call.i string_height argc=1
call.i show_debug_message argc=1
popz.v
push.s ""
conv.s.v
call.i string_height argc=1
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i draw_set_halign argc=1
popz.v
push.s "AB"
conv.s.v
push.d 10
conv.d.v
push.d 10
conv.d.v
call.i draw_text argc=3
popz.v
push.d 12
conv.d.v
push.d -1
conv.d.v
push.s "AB AB"
conv.s.v
push.d 10
conv.d.v
push.d 10
conv.d.v
call.i draw_text_ext argc=5
popz.v
push.d 1
conv.d.v
push.d 0
conv.d.v
push.d 16711680
conv.d.v
push.d 65280
conv.d.v
push.d 255
conv.d.v
push.s "AB"
conv.s.v
push.d 0
conv.d.v
push.d 0
conv.d.v
call.i draw_text_colour argc=8
popz.v
push.d 45
conv.d.v
push.d 2
conv.d.v
push.d 2
conv.d.v
push.s "BA"
conv.s.v
push.d 20
conv.d.v
push.d 20
conv.d.v
call.i draw_text_transformed argc=6
popz.v
push.d 0.5
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 255
conv.d.v
push.d 255
conv.d.v
push.d 90
conv.d.v
push.d 1
conv.d.v
push.d 1
conv.d.v
push.d 100
conv.d.v
push.d 8
conv.d.v
push.s "A B"
conv.s.v
push.d 20
conv.d.v
push.d 20
conv.d.v
call.i draw_text_ext_transformed_colour argc=13
popz.v
push.s "drawn"
conv.s.v
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
push.d 1
conv.d.v
push.d 48
conv.d.v
push.d 0
conv.d.v
call.i font_add_sprite argc=4
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i font_get_first argc=1
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i font_get_last argc=1
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
call.i draw_set_font argc=1
popz.v
push.s "01 "
conv.s.v
call.i string_width argc=1
call.i show_debug_message argc=1
popz.v
push.s "10"
conv.s.v
push.d 0
conv.d.v
push.d 0
conv.d.v
call.i draw_text argc=3
popz.v
push.d 127
conv.d.v
push.d 32
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 12
conv.d.v
push.s "missing.ttf"
conv.s.v
call.i font_add argc=6
call.i show_debug_message argc=1
popz.v
push.d 2
conv.d.v
call.i font_get_name argc=1
call.i show_debug_message argc=1
popz.v
push.d 2
conv.d.v
call.i font_get_fontname argc=1
call.i show_debug_message argc=1
popz.v
push.d 2
conv.d.v
call.i draw_set_font argc=1
popz.v
push.s "AB"
conv.s.v
call.i string_width argc=1
call.i show_debug_message argc=1
popz.v
push.d 2
conv.d.v
call.i font_delete argc=1
call.i show_debug_message argc=1
popz.v
push.d 2
conv.d.v
call.i font_exists argc=1
call.i show_debug_message argc=1
popz.v
