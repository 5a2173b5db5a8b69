call.i game_restart argc=0
popz.v
