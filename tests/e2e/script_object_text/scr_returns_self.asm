; toString: return self (no string)
call.i @@This@@ argc=0
ret.v
