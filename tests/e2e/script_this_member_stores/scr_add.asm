; function add(v) { this.total = this.total + v; this.last = v; return this.total }
call.i @@This@@ argc=0
push.v $total$ scope=-9
push.v $v$ scope=-13 id=0
add.v.v
call.i @@This@@ argc=0
pop.v.v $total$ scope=-9
push.v $v$ scope=-13 id=0
call.i @@This@@ argc=0
pop.v.v $last$ scope=-9
call.i @@This@@ argc=0
push.v $total$ scope=-9
ret.v
