// The game step and the room changes. DoAStep runs one step's event phases in a fixed order, applies the
// instance changes scripts asked for after each phase (PendingInstanceLists) and stops at once when a
// phase asks for a room change. Run_StartGame, SwitchRoom and World_EndGame are the transitions the frame
// loop triggers at the end of a frame: the first room of the room order, room changes that carry the
// persistent instances along, and the end of the game.
#pragma once
#include <cstdint>

#include "world/step.h"

class CInstance;

void DoAStep();
void AdvanceAnimation(CInstance* inst);
bool HandleInstanceMovement(bool anyOnPath);

void Run_StartGame();
// The extensions' initialisation (true) or finalisation functions, with a temporary instance as self;
// false when one is missing or fails (its fatal error shown).
bool Run_ExtensionPass(bool init);
void World_EndGame();
void SwitchRoom(int32_t room);
void Run_StartRoom(int32_t room, bool firstRoom);
void Run_EndRoom(bool gameEnding);

