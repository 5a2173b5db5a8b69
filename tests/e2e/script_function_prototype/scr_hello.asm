; hello: return "hello " + string(self.c)
push.s "hello "
conv.s.v
push.v $c$ scope=self
call.i string argc=1
add.v.v
ret.v
