// The built-in families, registered by start-up once pass 1 of the asset file has read the game's header:
// each family's registration named in the registration order, with the label the quiet
// console logs before each group (HighScore.. Game.. ... Quendar.. Fini). Groups without a family here
// yet (Action, File, 3D, Sound, Buffers, Networking, Shaders) log their label alone.
#pragma once

void InitTKLFunctions();
