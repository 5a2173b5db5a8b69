push.s "boom"
conv.s.v
call.i @@throw@@ argc=1
popz.v
push.d 0
conv.d.v
ret.v
