; step 1: every collision query at the far x, then game_save, x = 0 and game_load;
; step 2: the queries again on the loaded x, the moves that look for free places; step 3: the end
.builtin x
.builtin y
.builtin bbox_left
.builtin bbox_right
push.g.v $step$
push.i 1
conv.i.v
add.v.v
pop.v.v $step$ scope=global
push.g.v $step$
push.i 1
conv.i.v
set.v.v eq
bf not_first
push.s "x="
conv.s.v
push.v $x$
call.i string argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "bbox_left="
conv.s.v
push.v $bbox_left$
call.i string argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "bbox_right="
conv.s.v
push.v $bbox_right$
call.i string argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "place_meeting="
conv.s.v
push.i 1
conv.i.v
push.v $y$
push.v $x$
call.i place_meeting argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "place_free="
conv.s.v
push.v $y$
push.v $x$
call.i place_free argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "place_empty="
conv.s.v
push.v $y$
push.v $x$
call.i place_empty argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "instance_place="
conv.s.v
push.i 1
conv.i.v
push.v $y$
push.v $x$
call.i instance_place argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "position_meeting="
conv.s.v
push.i 0
conv.i.v
push.v $y$
push.v $x$
call.i position_meeting argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "instance_position="
conv.s.v
push.i 0
conv.i.v
push.v $y$
push.v $x$
call.i instance_position argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "collision_point="
conv.s.v
push.i 0
conv.i.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.v $y$
push.v $x$
call.i collision_point argc=5
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "collision_rectangle="
conv.s.v
push.i 0
conv.i.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.i 20
conv.i.v
push.d 3e+38
conv.d.v
push.i 0
conv.i.v
push.d -3e+38
conv.d.v
call.i collision_rectangle argc=7
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "collision_circle="
conv.s.v
push.i 0
conv.i.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.d 1e+38
conv.d.v
push.v $y$
push.v $x$
call.i collision_circle argc=6
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "collision_ellipse="
conv.s.v
push.i 0
conv.i.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.i 20
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.v $x$
call.i collision_ellipse argc=7
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "collision_line="
conv.s.v
push.i 0
conv.i.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.v $y$
push.v $x$
call.i collision_line argc=7
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "distance_to_object="
conv.s.v
push.i 1
conv.i.v
call.i distance_to_object argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "distance_to_point="
conv.s.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i distance_to_point argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "instance_nearest="
conv.s.v
push.i 1
conv.i.v
push.v $y$
push.v $x$
call.i instance_nearest argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "instance_furthest="
conv.s.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i instance_furthest argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "far.sav"
conv.s.v
call.i game_save argc=1
popz.v
push.i 0
conv.i.v
pop.v.v $x$
push.s "far.sav"
conv.s.v
call.i game_load argc=1
popz.v
b done
not_first:
push.g.v $step$
push.i 2
conv.i.v
set.v.v eq
bf not_second
push.s "loaded"
conv.s.v
call.i show_debug_message argc=1
popz.v
push.s "x="
conv.s.v
push.v $x$
call.i string argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "bbox_left="
conv.s.v
push.v $bbox_left$
call.i string argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "bbox_right="
conv.s.v
push.v $bbox_right$
call.i string argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "place_meeting="
conv.s.v
push.i 1
conv.i.v
push.v $y$
push.v $x$
call.i place_meeting argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "place_free="
conv.s.v
push.v $y$
push.v $x$
call.i place_free argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "place_empty="
conv.s.v
push.v $y$
push.v $x$
call.i place_empty argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "instance_place="
conv.s.v
push.i 1
conv.i.v
push.v $y$
push.v $x$
call.i instance_place argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "position_meeting="
conv.s.v
push.i 0
conv.i.v
push.v $y$
push.v $x$
call.i position_meeting argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "instance_position="
conv.s.v
push.i 0
conv.i.v
push.v $y$
push.v $x$
call.i instance_position argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "collision_point="
conv.s.v
push.i 0
conv.i.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.v $y$
push.v $x$
call.i collision_point argc=5
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "collision_rectangle="
conv.s.v
push.i 0
conv.i.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.i 20
conv.i.v
push.d 3e+38
conv.d.v
push.i 0
conv.i.v
push.d -3e+38
conv.d.v
call.i collision_rectangle argc=7
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "collision_circle="
conv.s.v
push.i 0
conv.i.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.d 1e+38
conv.d.v
push.v $y$
push.v $x$
call.i collision_circle argc=6
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "collision_ellipse="
conv.s.v
push.i 0
conv.i.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.i 20
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.v $x$
call.i collision_ellipse argc=7
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "collision_line="
conv.s.v
push.i 0
conv.i.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.v $y$
push.v $x$
call.i collision_line argc=7
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "distance_to_object="
conv.s.v
push.i 1
conv.i.v
call.i distance_to_object argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "distance_to_point="
conv.s.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i distance_to_point argc=2
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "instance_nearest="
conv.s.v
push.i 1
conv.i.v
push.v $y$
push.v $x$
call.i instance_nearest argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.s "instance_furthest="
conv.s.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i instance_furthest argc=3
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.d 1e+38
conv.d.v
push.i 180
conv.i.v
call.i move_contact_solid argc=2
popz.v
push.s "move_contact_solid x="
conv.s.v
push.v $x$
call.i string argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 100
conv.i.v
push.i 90
conv.i.v
call.i move_outside_solid argc=2
popz.v
push.s "move_outside_solid x="
conv.s.v
push.v $x$
call.i string argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 1
conv.i.v
call.i move_bounce_solid argc=1
popz.v
push.s "move_bounce_solid x="
conv.s.v
push.v $x$
call.i string argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
push.i 0
conv.i.v
push.i 5
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i mp_linear_step argc=4
popz.v
push.s "mp_linear_step x="
conv.s.v
push.v $x$
call.i string argc=1
call.i string argc=1
add.v.v
call.i show_debug_message argc=1
popz.v
b done
not_second:
call.i game_end argc=0
popz.v
done:
