.string S0 "c:\\x\\y.txt"
.string S1 "{\"a\": \"}"
; h = file_text_open_write("notes/a.txt")
push.s "notes/a.txt"
conv.s.v
call.i file_text_open_write argc=1
pop.v.v $h$ scope=global
; file_text_write_string(h, "hello")
push.s "hello"
conv.s.v
push.v $h$ scope=global
call.i file_text_write_string argc=2
popz.v
; file_text_writeln(h)
push.v $h$ scope=global
call.i file_text_writeln argc=1
popz.v
; file_text_write_real(h, 12)
push.d 12
conv.d.v
push.v $h$ scope=global
call.i file_text_write_real argc=2
popz.v
; file_text_write_real(h, 0.5)
push.d 0.5
conv.d.v
push.v $h$ scope=global
call.i file_text_write_real argc=2
popz.v
; file_text_close(h)
push.v $h$ scope=global
call.i file_text_close argc=1
popz.v
; show file_exists("notes/a.txt")
push.s "notes/a.txt"
conv.s.v
call.i file_exists argc=1
call.i show_debug_message argc=1
popz.v
; h = file_text_open_read("notes/a.txt")
push.s "notes/a.txt"
conv.s.v
call.i file_text_open_read argc=1
pop.v.v $h$ scope=global
; show file_text_read_string(h)
push.v $h$ scope=global
call.i file_text_read_string argc=1
call.i show_debug_message argc=1
popz.v
; show file_text_eoln(h)
push.v $h$ scope=global
call.i file_text_eoln argc=1
call.i show_debug_message argc=1
popz.v
; file_text_readln(h)
push.v $h$ scope=global
call.i file_text_readln argc=1
popz.v
; show file_text_read_real(h)
push.v $h$ scope=global
call.i file_text_read_real argc=1
call.i show_debug_message argc=1
popz.v
; show file_text_read_real(h)
push.v $h$ scope=global
call.i file_text_read_real argc=1
call.i show_debug_message argc=1
popz.v
; show file_text_eof(h)
push.v $h$ scope=global
call.i file_text_eof argc=1
call.i show_debug_message argc=1
popz.v
; file_text_close(h)
push.v $h$ scope=global
call.i file_text_close argc=1
popz.v
; show file_text_read_string(h)
push.v $h$ scope=global
call.i file_text_read_string argc=1
call.i show_debug_message argc=1
popz.v
; b = file_bin_open("bytes.bin", 1)
push.d 1
conv.d.v
push.s "bytes.bin"
conv.s.v
call.i file_bin_open argc=2
pop.v.v $b$ scope=global
; file_bin_write_byte(b, 65)
push.d 65
conv.d.v
push.v $b$ scope=global
call.i file_bin_write_byte argc=2
popz.v
; file_bin_write_byte(b, 300)
push.d 300
conv.d.v
push.v $b$ scope=global
call.i file_bin_write_byte argc=2
popz.v
; file_bin_close(b)
push.v $b$ scope=global
call.i file_bin_close argc=1
popz.v
; b = file_bin_open("bytes.bin", 0)
push.d 0
conv.d.v
push.s "bytes.bin"
conv.s.v
call.i file_bin_open argc=2
pop.v.v $b$ scope=global
; show file_bin_size(b)
push.v $b$ scope=global
call.i file_bin_size argc=1
call.i show_debug_message argc=1
popz.v
; show file_bin_read_byte(b)
push.v $b$ scope=global
call.i file_bin_read_byte argc=1
call.i show_debug_message argc=1
popz.v
; show file_bin_read_byte(b)
push.v $b$ scope=global
call.i file_bin_read_byte argc=1
call.i show_debug_message argc=1
popz.v
; show file_bin_read_byte(b)
push.v $b$ scope=global
call.i file_bin_read_byte argc=1
call.i show_debug_message argc=1
popz.v
; file_bin_close(b)
push.v $b$ scope=global
call.i file_bin_close argc=1
popz.v
; show file_copy("notes/a.txt", "copy.txt")
push.s "copy.txt"
conv.s.v
push.s "notes/a.txt"
conv.s.v
call.i file_copy argc=2
call.i show_debug_message argc=1
popz.v
; show file_find_first("*.txt", 0)
push.d 0
conv.d.v
push.s "*.txt"
conv.s.v
call.i file_find_first argc=2
call.i show_debug_message argc=1
popz.v
; show file_find_next()
call.i file_find_next argc=0
call.i show_debug_message argc=1
popz.v
; file_find_close()
call.i file_find_close argc=0
popz.v
; show file_delete("copy.txt")
push.s "copy.txt"
conv.s.v
call.i file_delete argc=1
call.i show_debug_message argc=1
popz.v
; show file_exists("copy.txt")
push.s "copy.txt"
conv.s.v
call.i file_exists argc=1
call.i show_debug_message argc=1
popz.v
; show file_exists("bundle_only.txt")
push.s "bundle_only.txt"
conv.s.v
call.i file_exists argc=1
call.i show_debug_message argc=1
popz.v
; show file_delete("bundle_only.txt")
push.s "bundle_only.txt"
conv.s.v
call.i file_delete argc=1
call.i show_debug_message argc=1
popz.v
; show filename_change_ext("a.b/c", ".x")
push.s ".x"
conv.s.v
push.s "a.b/c"
conv.s.v
call.i filename_change_ext argc=2
call.i show_debug_message argc=1
popz.v
; show filename_path("c:\\x\\y.txt")
push.s @S0
conv.s.v
call.i filename_path argc=1
call.i show_debug_message argc=1
popz.v
; show file_text_open_write("../outside.txt")
push.s "../outside.txt"
conv.s.v
call.i file_text_open_write argc=1
call.i show_debug_message argc=1
popz.v
; ini_open("settings.ini")
push.s "settings.ini"
conv.s.v
call.i ini_open argc=1
popz.v
; ini_write_string("game", "name", "Quendar")
push.s "Quendar"
conv.s.v
push.s "name"
conv.s.v
push.s "game"
conv.s.v
call.i ini_write_string argc=3
popz.v
; ini_write_real("game", "level", 3)
push.d 3
conv.d.v
push.s "level"
conv.s.v
push.s "game"
conv.s.v
call.i ini_write_real argc=3
popz.v
; ini_close()
call.i ini_close argc=0
popz.v
; ini_open("settings.ini")
push.s "settings.ini"
conv.s.v
call.i ini_open argc=1
popz.v
; show ini_read_string("game", "name", "none")
push.s "none"
conv.s.v
push.s "name"
conv.s.v
push.s "game"
conv.s.v
call.i ini_read_string argc=3
call.i show_debug_message argc=1
popz.v
; show ini_read_real("game", "level", 0)
push.d 0
conv.d.v
push.s "level"
conv.s.v
push.s "game"
conv.s.v
call.i ini_read_real argc=3
call.i show_debug_message argc=1
popz.v
; show ini_read_string("game", "missing", 2.5)
push.d 2.5
conv.d.v
push.s "missing"
conv.s.v
push.s "game"
conv.s.v
call.i ini_read_string argc=3
call.i show_debug_message argc=1
popz.v
; show ini_close()
call.i ini_close argc=0
call.i show_debug_message argc=1
popz.v
; show ini_read_real("game", "level", 7)
push.d 7
conv.d.v
push.s "level"
conv.s.v
push.s "game"
conv.s.v
call.i ini_read_real argc=3
call.i show_debug_message argc=1
popz.v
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
; ds_map_add(m, "score", 12)
push.d 12
conv.d.v
push.s "score"
conv.s.v
push.v $m$ scope=global
call.i ds_map_add argc=3
popz.v
; t = json_encode(m)
push.v $m$ scope=global
call.i json_encode argc=1
pop.v.v $t$ scope=global
; f = file_text_open_write("data.json")
push.s "data.json"
conv.s.v
call.i file_text_open_write argc=1
pop.v.v $f$ scope=global
; file_text_write_string(f, t)
push.v $t$ scope=global
push.v $f$ scope=global
call.i file_text_write_string argc=2
popz.v
; file_text_close(f)
push.v $f$ scope=global
call.i file_text_close argc=1
popz.v
; f = file_text_open_read("data.json")
push.s "data.json"
conv.s.v
call.i file_text_open_read argc=1
pop.v.v $f$ scope=global
; t2 = file_text_read_string(f)
push.v $f$ scope=global
call.i file_text_read_string argc=1
pop.v.v $t2$ scope=global
; file_text_close(f)
push.v $f$ scope=global
call.i file_text_close argc=1
popz.v
; d = json_decode(t2)
push.v $t2$ scope=global
call.i json_decode argc=1
pop.v.v $d$ scope=global
; show ds_map_find_value(d, "name")
push.s "name"
conv.s.v
push.v $d$ scope=global
call.i ds_map_find_value argc=2
call.i show_debug_message argc=1
popz.v
; show ds_map_find_value(d, "score")
push.s "score"
conv.s.v
push.v $d$ scope=global
call.i ds_map_find_value argc=2
call.i show_debug_message argc=1
popz.v
; show json_decode("{\"a\": \"}")
push.s @S1
conv.s.v
call.i json_decode argc=1
call.i show_debug_message argc=1
popz.v
; a = json_decode(" [1, 2] ")
push.s " [1, 2] "
conv.s.v
call.i json_decode argc=1
pop.v.v $a$ scope=global
; show json_encode(a)
push.v $a$ scope=global
call.i json_encode argc=1
call.i show_debug_message argc=1
popz.v
