call.i game_end argc=0
popz.v
