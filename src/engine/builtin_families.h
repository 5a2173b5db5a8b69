// The built-in families, registered once the game's header is read (pass 1 of the asset file calls this
// back there): each family's registration named in the registration order, with the label the quiet
// console logs before each group (HighScore.. Game.. ... Quendar.. Fini). Groups without a family here
// yet (Action, File, 3D, Sound, Physics, Buffers, Networking, Shaders) log their label alone.
#pragma once

void InitTKLFunctions();
