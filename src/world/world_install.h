// The world's start-up wiring, called once per process by the composition root: the frame loop's step
// and room changes, the start-up's game start and end, the loader's OBJT and ROOM readers and
// preparation steps, the release steps, the instance world the interpreter walks, the error texts'
// object names and the world's built-in family.
#pragma once

struct FrameHooks;

void World_Install(FrameHooks* frameHooks);
// The instance variables the world core serves until the full built-in variable table lands: `id` and
// `object_index` (read-only) and `alarm` (an index outside 0..11 reads -1 and writes nothing).
void WorldVariables_Register();
