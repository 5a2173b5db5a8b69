call.i instance_destroy argc=0
popz.v
