; toString: throw "inside"
push.s "inside"
conv.s.v
call.i @@throw@@ argc=1
popz.v
push.s "not thrown"
conv.s.v
ret.v
