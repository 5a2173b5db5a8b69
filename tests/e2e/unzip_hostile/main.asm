; the archive beside the game: d/, d/pic.png and empty.txt written
push.s "out"
conv.s.v
push.s "shots.zip"
conv.s.v
call.i zip_unzip argc=2
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.s "out/d/pic.png"
conv.s.v
call.i sprite_add argc=6
call.i sprite_get_width argc=1
call.i show_debug_message argc=1
popz.v
; a 2 GiB claim for d/pic.png: refused, the folder and the empty file still written
push.s "lie"
conv.s.v
push.s "liar.zip"
conv.s.v
call.i zip_unzip argc=2
call.i show_debug_message argc=1
popz.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
push.d 1
conv.d.v
push.s "lie/d/pic.png"
conv.s.v
call.i sprite_add argc=6
call.i sprite_get_width argc=1
call.i show_debug_message argc=1
popz.v
; climbing names: nothing opened, nothing written
push.s "esc"
conv.s.v
push.s "../unzip_hostile/shots.zip"
conv.s.v
call.i zip_unzip argc=2
call.i show_debug_message argc=1
popz.v
push.s "../esc"
conv.s.v
push.s "shots.zip"
conv.s.v
call.i zip_unzip argc=2
call.i show_debug_message argc=1
popz.v
