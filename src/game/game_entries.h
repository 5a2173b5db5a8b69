// The game's compiled entries, in code-index order: entry i serves code index i of the asset file's
// scripts (0-14), object events (15-103, object by object in index order) and instance creation codes
// (104-109). The lists are X-macros so that the declarations, the enum of entry indices and the
// compiled function table are made from one place and cannot drift apart.
//
// A body is defined with the matching macro of game_code.h (GAME_SCRIPT, GAME_EVENT, GAME_ROOM_CODE) in
// the body file of its area; the table only needs the declaration.
#pragma once

// Turns three lists of names into the numbering and the declarations of the game's compiled
// bodies. Each list is expanded twice, first into enumerators and then into function prototypes,
// with helper macros that are defined just before use and removed after it. An entry's place in
// its list is therefore its code index, and the same name leads to both its index and its
// function. Adding, removing or moving an entry shifts those that follow, so the lists must change
// together with the asset file.
class CInstance;
// The prototypes use these types only through pointers and references, so incomplete declarations
// are enough and the core headers need not be included here.
struct RValue;

// X(script name)
#define GAME_SCRIPT_ENTRIES(X) \
    X(___definitions) X(debugDrawText) X(drawRectangle) X(isBetween) X(round_n) X(wrap) X(approach) X(ease) \
    X(kbGetKeyName) X(arrayChain) X(projectileCreate) X(gpAnyButton) X(pathGenerateNodes)                  \
    X(pathCheckForDuplicateNodes) X(compChangeState)

// X(object, event)
#define GAME_EVENT_ENTRIES(X)                                                                              \
    X(Ctrl, Create_0) X(Ctrl, Step_1) X(Ctrl, Step_0) X(Ctrl, Step_2) X(Ctrl, Draw_73) X(Ctrl, Draw_64)  \
    X(Ctrl, PreCreate_0)                                                                                \
    X(oCharacter, PreCreate_0)                                                                          \
    X(oPlayer, Create_0) X(oPlayer, Step_1) X(oPlayer, Step_0) X(oPlayer, Step_2) X(oPlayer, Draw_0)     \
    X(oPlayer, PreCreate_0)                                                                             \
    X(oCompanion, Create_0) X(oCompanion, Step_0) X(oCompanion, Draw_0) X(oCompanion, Draw_73)           \
    X(oCompanion, PreCreate_0)                                                                          \
    X(oCompShield, Create_0) X(oCompShield, Other_7) X(oCompShield, PreCreate_0)                         \
    X(oParProjectile, Create_0) X(oParProjectile, Step_0) X(oParProjectile, PreCreate_0)                 \
    X(oCompProjectile, Step_0) X(oCompProjectile, PreCreate_0)                                          \
    X(oPlayerProjectile, Create_0) X(oPlayerProjectile, Step_0) X(oPlayerProjectile, Other_7)            \
    X(oPlayerProjectile, Draw_0) X(oPlayerProjectile, PreCreate_0)                                      \
    X(oPickupParent, Step_0) X(oPickupParent, PreCreate_0)                                              \
    X(oPeashooter, Step_0) X(oPeashooter, PreCreate_0)                                                  \
    X(oBouncerAmmo, Step_0) X(oBouncerAmmo, PreCreate_0)                                                \
    X(oMissileAmmo, Step_0) X(oMissileAmmo, PreCreate_0)                                                \
    X(oFlamerAmmo, Step_0) X(oFlamerAmmo, PreCreate_0)                                                  \
    X(oTriggerParent, Create_0) X(oTriggerParent, Step_0) X(oTriggerParent, Draw_0)                      \
    X(oTriggerParent, PreCreate_0)                                                                      \
    X(oSwitch, PreCreate_0)                                                                             \
    X(oWall, PreCreate_0)                                                                               \
    X(oWallSlippery, PreCreate_0)                                                                       \
    X(oWallSlope, PreCreate_0)                                                                          \
    X(oBridge, PreCreate_0)                                                                             \
    X(oNodeGenerator, PreCreate_0)                                                                      \
    X(oEnemyParent, Create_0) X(oEnemyParent, Step_0) X(oEnemyParent, Other_40) X(oEnemyParent, Other_50) \
    X(oEnemyParent, PreCreate_0)                                                                        \
    X(oEnemyGrunt, Create_0) X(oEnemyGrunt, PreCreate_0)                                                \
    X(oEnemyDrone, Create_0) X(oEnemyDrone, Step_0) X(oEnemyDrone, Draw_0) X(oEnemyDrone, CleanUp_0)     \
    X(oEnemyDrone, PreCreate_0)                                                                         \
    X(oEnemyDroneProj, Step_0) X(oEnemyDroneProj, PreCreate_0)                                          \
    X(oBossHead, Create_0) X(oBossHead, Step_0) X(oBossHead, Draw_0) X(oBossHead, PreCreate_0)           \
    X(oBossHand, Create_0) X(oBossHand, Step_0) X(oBossHand, Other_7) X(oBossHand, Draw_0)               \
    X(oBossHand, PreCreate_0)                                                                           \
    X(oBossShockwave, Create_0) X(oBossShockwave, Step_0) X(oBossShockwave, PreCreate_0)                 \
    X(oPlatformParent, Create_0) X(oPlatformParent, Step_0) X(oPlatformParent, Draw_0)                   \
    X(oPlatformParent, CleanUp_0) X(oPlatformParent, PreCreate_0)                                       \
    X(oElevator, Create_0) X(oElevator, PreCreate_0)                                                    \
    X(oDoor, Create_0) X(oDoor, Step_0) X(oDoor, Draw_0) X(oDoor, PreCreate_0)

// X(room, n): the creation code of the n-th instance of the room that carries one
#define GAME_ROOM_CODE_ENTRIES(X) X(room0, 0) X(room0, 1) X(room0, 2) X(room0, 3) X(room0, 4) X(room1, 0)

// Entry indices: kEntry_Script_<name>, kEntry_<object>_<event>, kEntry_RoomCC_<room>_<n>.
enum GameEntry : int {
// The trailing comma belongs to the macro because the lists put nothing between their entries. For
// approach, the seventh script, this makes kEntry_Script_approach with the value 6.
#define GAME_X_SCRIPT(s) kEntry_Script_##s,
// Object and event are pasted without a further prefix: oDoor and Step_0 give kEntry_oDoor_Step_0,
// which is 101. A body passes this name to GameFrame and Game_Scratch, so a wrong one would report
// another body's name and share its scratch value.
#define GAME_X_EVENT(o, e) kEntry_##o##_##e,
#define GAME_X_ROOM(r, n) kEntry_RoomCC_##r##_##n,
    // The order of the three expansions sets the ranges: scripts start at 0, events follow at 15
    // and creation codes at 104. kGameEntryCount comes last without a value of its own, so it
    // equals the number of entries, 110, and sizes the function table and the scratch array.
    GAME_SCRIPT_ENTRIES(GAME_X_SCRIPT) GAME_EVENT_ENTRIES(GAME_X_EVENT) GAME_ROOM_CODE_ENTRIES(GAME_X_ROOM)
#undef GAME_X_SCRIPT
#undef GAME_X_EVENT
#undef GAME_X_ROOM
    kGameEntryCount
};
// Checks where the groups begin and end, not the order inside them. One event too many moves
// kEntry_RoomCC_room0_0 to 105 and stops the build, but two swapped events keep all three numbers
// and pass, leaving both with the wrong index.
static_assert(kEntry_Ctrl_Create_0 == 15 && kEntry_RoomCC_room0_0 == 104 && kGameEntryCount == 110,
              "the asset file refers to these code indices");

// The bodies.
#define GAME_X_SCRIPT(s) RValue& tkl_Script_##s(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
// The name and parameters have to agree with GAME_EVENT in game_code.h. A body defined with other
// parameter types would be a separate overload, and the function declared here would stay without
// a definition.
#define GAME_X_EVENT(o, e) void tkl_Object_##o##_##e(CInstance* self, CInstance* other);
// The function name ends in _Create but the enumerator does not: room0 and 0 give
// tkl_RoomCC_room0_0_Create here and kEntry_RoomCC_room0_0 above.
#define GAME_X_ROOM(r, n) void tkl_RoomCC_##r##_##n##_Create(CInstance* self, CInstance* other);
// No semicolon follows the expansions, since each macro ends its own prototype. The helper names
// are the ones used for the enum with a different meaning, which is why they are undefined after
// each use.
GAME_SCRIPT_ENTRIES(GAME_X_SCRIPT)
GAME_EVENT_ENTRIES(GAME_X_EVENT)
GAME_ROOM_CODE_ENTRIES(GAME_X_ROOM)
#undef GAME_X_SCRIPT
#undef GAME_X_EVENT
#undef GAME_X_ROOM
