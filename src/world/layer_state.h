// The saved state of one room layer, as game save writes it and game load reads it back: the layer's
// own fields, then its background, tilemap, sprite and tile elements (instance and particle-system
// elements are not part of it; instances find their layers again through their layer ids).
//
// Field order: id s32, name string, depth s32, x, y, hspeed, vspeed f32, visible, dynamic s32 flags,
// begin script, end script, shader s32; backgrounds (count, then visible, foreground, sprite, htiled,
// vtiled, xscale, yscale, stretch, blend, alpha, image index, image speed, speed type); tilemaps (count,
// then tile set, name, x, y, width, height, frame, width x height u32 cells, mask); sprites (count, then
// sprite, image speed, speed type, xscale, yscale, angle, blend, alpha, x, y); tiles (count, then
// visible, sprite, x, y, width, height, xscale, yscale, spare, blend u32, alpha, left, top). Flags are
// s32 read as true above 0.5.
#pragma once

class CRoom;
struct CRoomLayer;
struct SaveStateWriter;
struct SaveStateReader;

void Layer_WriteState(const CRoomLayer* layer, SaveStateWriter* out);
// Reads one layer record and puts the layer into the room (its elements get new ids; they are set up
// at once when the room is the running room). A record that runs out of data, or holds a count or a
// tilemap size beyond the limits, is refused: false, and the room is left as it was.
bool Layer_ReadState(CRoom* room, SaveStateReader* in);
