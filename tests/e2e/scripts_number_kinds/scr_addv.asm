; total += v; global.g -= v (no return: the script runs off its end)
.args 1
push.v $total$ scope=self
push.v $v$ scope=-13 id=0
add.v.v
pop.v.v $total$ scope=self
push.v $g$ scope=global
push.v $v$ scope=-13 id=0
sub.v.v
pop.v.v $g$ scope=global
