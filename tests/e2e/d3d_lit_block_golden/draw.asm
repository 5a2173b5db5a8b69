; into a surface: a black clear, then the 3-D mode with an orthographic projection of the surface
push.g.v $surf$
call.i surface_set_target argc=1
popz.v
push.i 0
conv.i.v
call.i draw_clear argc=1
popz.v
call.i d3d_start argc=0
popz.v
push.i 0
conv.i.v
push.i 48
conv.i.v
push.i 64
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i d3d_set_projection_ortho argc=5
popz.v
push.i 16777215
conv.i.v
call.i draw_set_colour argc=1
popz.v
; one directional light along +z (onto the faces that look at the camera) and a dim ambient
push.i 2105376
conv.i.v
call.i d3d_light_define_ambient argc=1
popz.v
push.i 8421504
conv.i.v
push.i 1
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i d3d_light_define_direction argc=5
popz.v
push.i 1
conv.i.v
push.i 0
conv.i.v
call.i d3d_light_enable argc=2
popz.v
push.i 1
conv.i.v
call.i d3d_set_lighting argc=1
popz.v
; left: a lit block; right: the same block under red fog
push.i 1
conv.i.v
push.i 1
conv.i.v
push.i -1
conv.i.v
push.i 10
conv.i.v
push.i 48
conv.i.v
push.i 32
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i d3d_draw_block argc=9
popz.v
push.i 32000
conv.i.v
push.i 0
conv.i.v
push.i 255
conv.i.v
push.i 1
conv.i.v
call.i d3d_set_fog argc=4
popz.v
push.i 1
conv.i.v
push.i 1
conv.i.v
push.i -1
conv.i.v
push.i 10
conv.i.v
push.i 48
conv.i.v
push.i 64
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 32
conv.i.v
call.i d3d_draw_block argc=9
popz.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i d3d_set_fog argc=4
popz.v
push.i 0
conv.i.v
call.i d3d_set_lighting argc=1
popz.v
call.i d3d_end argc=0
popz.v
call.i surface_reset_target argc=0
popz.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.g.v $surf$
call.i draw_surface argc=3
popz.v
