call.i scr_hello argc=0
popz.v
