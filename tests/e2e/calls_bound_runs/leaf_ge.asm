; leaf_ge(a, b): a >= 3 ? b : 7 (an integer constant made a value; the return on the branch's side)
push.v $a$ scope=-13 id=0
push.i.e 3
conv.i.v
set.v.v ge
bt y
push.d 7
conv.d.v
ret.v
y: push.v $b$ scope=-13 id=1
ret.v
