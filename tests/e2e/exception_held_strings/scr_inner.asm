; strings held in a local, duplicated on the stack and as the argument when the throw happens
push.s "inner's local"
conv.s.v
pop.v.v $mine$ scope=local
push.s "typed in inner"
dup.s 0
push.s "value in inner"
conv.s.v
dup.v 0
push.d 1.5
push.s "boom"
conv.s.v
call.i @@throw@@ argc=1
popz.v
push.d 0
conv.d.v
ret.v
