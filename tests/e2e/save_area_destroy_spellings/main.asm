.builtin game_save_id
push.s "sub"
conv.s.v
call.i directory_create argc=1
popz.v
push.s "keep.txt"
conv.s.v
call.i file_text_open_write argc=1
pop.v.v $f$ scope=global
push.s "kept"
conv.s.v
push.v $f$ scope=global
call.i file_text_write_string argc=2
popz.v
push.v $f$ scope=global
call.i file_text_close argc=1
popz.v
push.s "sub/inner.txt"
conv.s.v
call.i file_text_open_write argc=1
pop.v.v $f$ scope=global
push.s "inner"
conv.s.v
push.v $f$ scope=global
call.i file_text_write_string argc=2
popz.v
push.v $f$ scope=global
call.i file_text_close argc=1
popz.v
; directory_destroy(area/)
push.v $game_save_id$
call.i directory_destroy argc=1
popz.v
push.s "area/ keep "
conv.s.v
push.s "keep.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
push.s " inner "
conv.s.v
add.v.v
push.s "sub/inner.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; directory_destroy(area)
push.v $game_save_id$
call.i string_length argc=1
push.i 1
conv.i.v
sub.v.v
push.i 1
conv.i.v
push.v $game_save_id$
call.i string_copy argc=3
call.i directory_destroy argc=1
popz.v
push.s "area keep "
conv.s.v
push.s "keep.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
push.s " inner "
conv.s.v
add.v.v
push.s "sub/inner.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; directory_destroy(area//)
push.v $game_save_id$
push.s "/"
conv.s.v
add.v.v
call.i directory_destroy argc=1
popz.v
push.s "area// keep "
conv.s.v
push.s "keep.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
push.s " inner "
conv.s.v
add.v.v
push.s "sub/inner.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; directory_destroy(area/.)
push.v $game_save_id$
push.s "."
conv.s.v
add.v.v
call.i directory_destroy argc=1
popz.v
push.s "area/. keep "
conv.s.v
push.s "keep.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
push.s " inner "
conv.s.v
add.v.v
push.s "sub/inner.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; directory_destroy(area/./)
push.v $game_save_id$
push.s "./"
conv.s.v
add.v.v
call.i directory_destroy argc=1
popz.v
push.s "area/./ keep "
conv.s.v
push.s "keep.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
push.s " inner "
conv.s.v
add.v.v
push.s "sub/inner.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; directory_destroy(area/sub/..)
push.v $game_save_id$
push.s "sub/.."
conv.s.v
add.v.v
call.i directory_destroy argc=1
popz.v
push.s "area/sub/.. keep "
conv.s.v
push.s "keep.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
push.s " inner "
conv.s.v
add.v.v
push.s "sub/inner.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; directory_destroy(area/self)
push.v $game_save_id$
push.s "self"
conv.s.v
add.v.v
call.i directory_destroy argc=1
popz.v
push.s "area/self keep "
conv.s.v
push.s "keep.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
push.s " inner "
conv.s.v
add.v.v
push.s "sub/inner.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; directory_destroy(area/self/)
push.v $game_save_id$
push.s "self/"
conv.s.v
add.v.v
call.i directory_destroy argc=1
popz.v
push.s "area/self/ keep "
conv.s.v
push.s "keep.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
push.s " inner "
conv.s.v
add.v.v
push.s "sub/inner.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; directory_destroy(area/./self/.)
push.v $game_save_id$
push.s "./self/."
conv.s.v
add.v.v
call.i directory_destroy argc=1
popz.v
push.s "area/./self/. keep "
conv.s.v
push.s "keep.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
push.s " inner "
conv.s.v
add.v.v
push.s "sub/inner.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; directory_destroy(.)
push.s "."
conv.s.v
call.i directory_destroy argc=1
popz.v
push.s ". keep "
conv.s.v
push.s "keep.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
push.s " inner "
conv.s.v
add.v.v
push.s "sub/inner.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; directory_destroy(./)
push.s "./"
conv.s.v
call.i directory_destroy argc=1
popz.v
push.s "./ keep "
conv.s.v
push.s "keep.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
push.s " inner "
conv.s.v
add.v.v
push.s "sub/inner.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; directory_destroy(self)
push.s "self"
conv.s.v
call.i directory_destroy argc=1
popz.v
push.s "self keep "
conv.s.v
push.s "keep.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
push.s " inner "
conv.s.v
add.v.v
push.s "sub/inner.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; directory_destroy(self/)
push.s "self/"
conv.s.v
call.i directory_destroy argc=1
popz.v
push.s "self/ keep "
conv.s.v
push.s "keep.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
push.s " inner "
conv.s.v
add.v.v
push.s "sub/inner.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; directory_destroy(self/.)
push.s "self/."
conv.s.v
call.i directory_destroy argc=1
popz.v
push.s "self/. keep "
conv.s.v
push.s "keep.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
push.s " inner "
conv.s.v
add.v.v
push.s "sub/inner.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
; a folder inside the area, named through the link, goes
push.s "self/sub"
conv.s.v
call.i directory_destroy argc=1
popz.v
push.s "self/sub keep "
conv.s.v
push.s "keep.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
push.s " inner "
conv.s.v
add.v.v
push.s "sub/inner.txt"
conv.s.v
call.i file_exists argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
