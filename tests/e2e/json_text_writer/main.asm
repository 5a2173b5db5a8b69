.string TEXT "{\"name\": \"Ann \\\"A\\\" / x\\u0001\\ttab\", \"n\": -0.0, \"f\": 1.5, \"list\": [1, \"two\", {\"deep\": []}, {}], \"uni\": \"é☃\", \"nil\": null}"
.locals 4
push.s @TEXT
conv.s.v
pop.v.v $t$ scope=local
; json_decode then json_encode
push.v $t$ scope=local
call.i json_decode argc=1
call.i json_encode argc=1
call.i show_debug_message argc=1
popz.v
; JSON.parse then JSON.stringify
push.v $t$ scope=local
push.v $JSON$ scope=global
dup.v 0
push.v $parse$ scope=-9
call.v argc=1
pop.v.v $j$ scope=local
push.v $j$ scope=local
push.v $JSON$ scope=global
dup.v 0
push.v $stringify$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
; a number key 1 and a string key "1" in one map
call.i ds_map_create argc=0
pop.v.v $m$ scope=local
push.s "first"
conv.s.v
push.d 1
conv.d.v
push.v $m$ scope=local
call.i ds_map_add argc=3
popz.v
push.s "second"
conv.s.v
push.s "1"
conv.s.v
push.v $m$ scope=local
call.i ds_map_add argc=3
popz.v
push.v $m$ scope=local
call.i json_encode argc=1
call.i show_debug_message argc=1
popz.v
