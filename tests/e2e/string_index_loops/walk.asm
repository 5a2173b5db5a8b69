; walk(s): for i = 1 .. string_length(s) + 2: ords += string_ord_at(s, i); bytes += string_byte_at(s, i);
; every 37th character joined; shows "len L ords O bytes B picked P"
.locals 5
push.d 0
conv.d.v
pop.v.v $ords$ scope=local
push.d 0
conv.d.v
pop.v.v $bytes$ scope=local
push.s ""
conv.s.v
pop.v.v $picked$ scope=local
push.d 1
conv.d.v
pop.v.v $i$ scope=local
top: push.v $i$ scope=local
push.v $s$ scope=-13 id=0
call.i string_length argc=1
push.d 2
add.d.v
set.v.v le
bf end
push.v $ords$ scope=local
push.v $i$ scope=local
push.v $s$ scope=-13 id=0
call.i string_ord_at argc=2
add.v.v
pop.v.v $ords$ scope=local
push.v $bytes$ scope=local
push.v $i$ scope=local
push.v $s$ scope=-13 id=0
call.i string_byte_at argc=2
add.v.v
pop.v.v $bytes$ scope=local
push.v $i$ scope=local
push.d 37
mod.d.v
push.d 0
set.d.v eq
bf next
push.v $picked$ scope=local
push.v $i$ scope=local
push.v $s$ scope=-13 id=0
call.i string_char_at argc=2
add.v.v
pop.v.v $picked$ scope=local
next: push.v $i$ scope=local
push.d 1
add.d.v
pop.v.v $i$ scope=local
b top
end: push.s "len "
conv.s.v
push.v $s$ scope=-13 id=0
call.i string_length argc=1
call.i string argc=1
add.v.v
push.s " ords "
conv.s.v
add.v.v
push.v $ords$ scope=local
call.i string argc=1
add.v.v
push.s " bytes "
conv.s.v
add.v.v
push.v $bytes$ scope=local
call.i string argc=1
add.v.v
push.s " picked "
conv.s.v
add.v.v
push.v $picked$ scope=local
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
ret.v
