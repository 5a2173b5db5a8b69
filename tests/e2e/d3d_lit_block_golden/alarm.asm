; the lit face, the fogged face (blended towards red)
push.i 24
conv.i.v
push.i 16
conv.i.v
push.g.v $surf$
call.i surface_getpixel argc=3
call.i show_debug_message argc=1
popz.v
push.i 24
conv.i.v
push.i 48
conv.i.v
push.g.v $surf$
call.i surface_getpixel argc=3
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
