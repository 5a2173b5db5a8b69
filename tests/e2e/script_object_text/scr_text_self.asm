; toString: return "<" + string(self) + ">"
push.s "<"
conv.s.v
call.i @@This@@ argc=0
call.i string argc=1
add.v.v
push.s ">"
conv.s.v
add.v.v
ret.v
