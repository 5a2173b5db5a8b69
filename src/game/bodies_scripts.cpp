// The game's scripts: compiled bodies, empty until written (each still links its frame).
#include "game/game_code.h"

GAME_SCRIPT(___definitions) {
    GameScriptFrame frame(kEntry_Script____definitions, result);
    return result;
}
GAME_SCRIPT(debugDrawText) {
    GameScriptFrame frame(kEntry_Script_debugDrawText, result);
    return result;
}
GAME_SCRIPT(drawRectangle) {
    GameScriptFrame frame(kEntry_Script_drawRectangle, result);
    return result;
}
GAME_SCRIPT(isBetween) {
    GameScriptFrame frame(kEntry_Script_isBetween, result);
    return result;
}
GAME_SCRIPT(round_n) {
    GameScriptFrame frame(kEntry_Script_round_n, result);
    return result;
}
GAME_SCRIPT(wrap) {
    GameScriptFrame frame(kEntry_Script_wrap, result);
    return result;
}
GAME_SCRIPT(approach) {
    GameScriptFrame frame(kEntry_Script_approach, result);
    return result;
}
GAME_SCRIPT(ease) {
    GameScriptFrame frame(kEntry_Script_ease, result);
    return result;
}
GAME_SCRIPT(kbGetKeyName) {
    GameScriptFrame frame(kEntry_Script_kbGetKeyName, result);
    return result;
}
GAME_SCRIPT(arrayChain) {
    GameScriptFrame frame(kEntry_Script_arrayChain, result);
    return result;
}
GAME_SCRIPT(projectileCreate) {
    GameScriptFrame frame(kEntry_Script_projectileCreate, result);
    return result;
}
GAME_SCRIPT(gpAnyButton) {
    GameScriptFrame frame(kEntry_Script_gpAnyButton, result);
    return result;
}
GAME_SCRIPT(pathGenerateNodes) {
    GameScriptFrame frame(kEntry_Script_pathGenerateNodes, result);
    return result;
}
GAME_SCRIPT(pathCheckForDuplicateNodes) {
    GameScriptFrame frame(kEntry_Script_pathCheckForDuplicateNodes, result);
    return result;
}
GAME_SCRIPT(compChangeState) {
    GameScriptFrame frame(kEntry_Script_compChangeState, result);
    return result;
}
