; Destroy of oCtl
push.s "ctl destroyed"
conv.s.v
call.i show_debug_message argc=1
popz.v
