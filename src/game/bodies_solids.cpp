// Solid objects: walls, slippery walls, slopes, bridges and the path-node generator have no behaviour of
// their own; other bodies test for them. Each only hands its pre-create event to its parent.
#include "game/game_code.h"

#include "world/misc_builtins.h"

GAME_EVENT(oWall, PreCreate_0) {
    GameFrame frame(kEntry_oWall_PreCreate_0);
    Direct_EventInherited(self, other);
}

GAME_EVENT(oWallSlippery, PreCreate_0) {
    GameFrame frame(kEntry_oWallSlippery_PreCreate_0);
    Direct_EventInherited(self, other);
}

GAME_EVENT(oWallSlope, PreCreate_0) {
    GameFrame frame(kEntry_oWallSlope_PreCreate_0);
    Direct_EventInherited(self, other);
}

GAME_EVENT(oBridge, PreCreate_0) {
    GameFrame frame(kEntry_oBridge_PreCreate_0);
    Direct_EventInherited(self, other);
}

GAME_EVENT(oNodeGenerator, PreCreate_0) {
    GameFrame frame(kEntry_oNodeGenerator_PreCreate_0);
    Direct_EventInherited(self, other);
}
