.string S0 "bundle_only.txt \"copied by cp.txt\""
; m = ds_map_create()
call.i ds_map_create argc=0
pop.v.v $m$ scope=global
; ds_map_add(m, "name", "Quendar")
push.s "Quendar"
conv.s.v
push.s "name"
conv.s.v
push.v $m$ scope=global
call.i ds_map_add argc=3
popz.v
; ds_map_add(m, "lives", 3)
push.d 3
conv.d.v
push.s "lives"
conv.s.v
push.v $m$ scope=global
call.i ds_map_add argc=3
popz.v
; show ds_map_secure_save(m, "secure.dat")
push.s "secure.dat"
conv.s.v
push.v $m$ scope=global
call.i ds_map_secure_save argc=2
call.i show_debug_message argc=1
popz.v
; d = ds_map_secure_load("secure.dat")
push.s "secure.dat"
conv.s.v
call.i ds_map_secure_load argc=1
pop.v.v $d$ scope=global
; show ds_map_find_value(d, "name")
push.s "name"
conv.s.v
push.v $d$ scope=global
call.i ds_map_find_value argc=2
call.i show_debug_message argc=1
popz.v
; show ds_map_find_value(d, "lives")
push.s "lives"
conv.s.v
push.v $d$ scope=global
call.i ds_map_find_value argc=2
call.i show_debug_message argc=1
popz.v
; ds_map_secure_save(99, "secure.dat")
push.s "secure.dat"
conv.s.v
push.d 99
conv.d.v
call.i ds_map_secure_save argc=2
popz.v
; e = ds_map_secure_load("secure.dat")
push.s "secure.dat"
conv.s.v
call.i ds_map_secure_load argc=1
pop.v.v $e$ scope=global
; show ds_map_find_value(e, "lives")
push.s "lives"
conv.s.v
push.v $e$ scope=global
call.i ds_map_find_value argc=2
call.i show_debug_message argc=1
popz.v
; show ds_map_secure_load("missing.dat")
push.s "missing.dat"
conv.s.v
call.i ds_map_secure_load argc=1
call.i show_debug_message argc=1
popz.v
; show execute_program("cp", "bundle_only.txt \"copied by cp.txt\"", 1)
push.d 1
conv.d.v
push.s @S0
conv.s.v
push.s "cp"
conv.s.v
call.i execute_program argc=3
call.i show_debug_message argc=1
popz.v
; show file_exists("copied by cp.txt")
push.s "copied by cp.txt"
conv.s.v
call.i file_exists argc=1
call.i show_debug_message argc=1
popz.v
; show execute_program("cp", "bundle_only.txt x;touch_y", 1)
push.d 1
conv.d.v
push.s "bundle_only.txt x;touch_y"
conv.s.v
push.s "cp"
conv.s.v
call.i execute_program argc=3
call.i show_debug_message argc=1
popz.v
; show file_exists("x;touch_y")
push.s "x;touch_y"
conv.s.v
call.i file_exists argc=1
call.i show_debug_message argc=1
popz.v
; show file_exists("touch_y")
push.s "touch_y"
conv.s.v
call.i file_exists argc=1
call.i show_debug_message argc=1
popz.v
; show execute_program("qd_no_such_program", "", 1)
push.d 1
conv.d.v
push.s ""
conv.s.v
push.s "qd_no_such_program"
conv.s.v
call.i execute_program argc=3
call.i show_debug_message argc=1
popz.v
; show execute_shell("/etc/passwd", "")
push.s ""
conv.s.v
push.s "/etc/passwd"
conv.s.v
call.i execute_shell argc=2
call.i show_debug_message argc=1
popz.v
