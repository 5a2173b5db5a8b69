; a = argument 0 * 10; return a + 1, read back with push.l
.locals 1
push.v $n$ scope=-13 id=0
push.d 10
mul.d.v
pop.v.v $a$ scope=local
push.l.v $a$
push.d 1
add.d.v
ret.v
