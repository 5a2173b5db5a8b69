; both buffers as triangle lists, without a texture
push.i -1
conv.i.v
push.i 4
conv.i.v
push.v $left$ scope=global
call.i vertex_submit argc=3
popz.v
push.i -1
conv.i.v
push.i 4
conv.i.v
push.v $right$ scope=global
call.i vertex_submit argc=3
popz.v
