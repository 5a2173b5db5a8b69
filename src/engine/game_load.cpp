#include "engine/game_load.h"

#include <cstdint>
#include <vector>

#include "assets/background_table.h"
#include "assets/sprite_table.h"
#include "audio/al/al_library.h"
#include "audio/engine/audio_assets.h"
#include "audio/engine/audio_engine.h"
#include "audio/legacy/sound_table.h"
#include "audio/sound_system.h"
#include "core/code.h"
#include "core/compiled_link.h"
#include "core/console.h"
#include "core/gc.h"
#include "core/runner_flags.h"
#include "core/script.h"
#include "core/timing.h"
#include "core/variable_ids.h"
#include "draw/draw_state.h"
#include "draw/font.h"
#include "families/resource_object.h"
#include "game/game_link.h"
#include "gfx/cameras.h"
#include "gfx/shader_assets.h"
#include "gfx/texture_pages.h"
#include "io/extensions.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/language.h"
#include "runner/constants.h"
#include "runner/gen8_header.h"
#include "runner/load_game.h"
#include "runner/options.h"
#include "script/runtime_start.h"
#include "world/object_type.h"
#include "world/path.h"
#include "world/room.h"
#include "world/timeline.h"

namespace {
constexpr uint32_t kInfoScriptObjects = 0x8000;

// Before the chunks are read: the last game's tables are emptied, the cameras start from the default
// one (newer mode), the code entries become bindable, the collector is set up for this game and the
// global object is made (the script-object runtime's thread starts when the game uses script objects).
void BeforePass2() {
    Sprite_ClearTable();
    Background_ClearTable();
    Font_Reset();
    Object_Init();
    Room_ResetTables();
    TimeLine_Init();
    Path_FreeAll();
    Script_FreeAll();
    if (Runner_NewerMode()) {
        GR_Camera_Clear();
        GR_Camera_SetDefault(GR_Camera_Create()->id);
    }
    LoadGame_RegisterCodeEntries();
    if (CompiledLink_Record()) CompiledLink_PrepareVariables();
    GC_Init(Runner_GeneralHeader().infoFlags);
    LoadGame_NewGlobalObject();
    if (Runner_GeneralHeader().infoFlags & kInfoScriptObjects) {
        GC_AdoptGlobalObject(Variable_GlobalObject());
        JS_InitLibrary();
        GC_StartThread();
    }
    Game_StartCallback(Variable_GlobalObject());  // the built-in game's scratch values start undefined
}
}  // namespace

namespace {
// A version the reader does not know leaves the table empty; the load goes on either way.
bool ReadEMBI(const ChunkContext& c) {
    EmbeddedImage_Load(c.body, c.length, c.file, c.fileSize);
    return true;
}

// Shaders never fail the load: a damaged entry is kept as an invalid shader.
bool ReadSHDR(const ChunkContext& c) { return Shader_Load(c.file, c.fileSize, c.bodyOffset, c.length); }

// Every chunk of the format with its reader, in the chunk order (a null reader: known, passed over).
const ChunkReaderEntry kChunkReaders[] = {
    {asset::kTagGEN8, ApplyGeneralHeader},
    {asset::kTagGEN7, ApplyLegacyGeneralHeader},
    {asset::kTagGENL, ApplyLegacyGeneralHeader},
    {asset::kTagOPTN, AssetFile_ReadOPTN},
    {asset::kTagLANG, Language_Load},
    {asset::kTagEXTN, Extension_ReadChunk},
    {asset::kTagSOND, Sounds_ReadChunk},
    {asset::kTagAGRP, AudioGroup_Load},
    {asset::kTagAUDO, Waves_ReadChunk},
    {asset::kTagSPRT, Sprite_Load},
    {asset::kTagBGND, Background_Load},
    {asset::kTagFONT, Font_Load},
    {asset::kTagPATH, Path_Load},
    {asset::kTagSCPT, LoadGame_ReadSCPT},
    {asset::kTagGLOB, AssetFile_ReadGLOB},
    {asset::kTagSHDR, ReadSHDR},
    {asset::kTagTMLN, TimeLine_Load},
    {asset::kTagOBJT, Object_Load},
    {asset::kTagROOM, Room_Load},
    {asset::kTagTPAG, AssetFile_ReadTPAG},
    {asset::kTagTXTR, AssetFile_ReadTXTR},
    {asset::kTagCODE, AssetFile_ReadCODE},
    {asset::kTagFUNC, AssetFile_ReadFUNC},
    {asset::kTagEMBI, ReadEMBI},
    // Read by pass 1 (STRG, VARI) or not at all.
    {asset::kTagSTRG, AssetFile_PassOver},
    {asset::kTagVARI, AssetFile_PassOver},
    {asset::kTagDAFL, AssetFile_PassOver},
    {asset::kTagHELP, AssetFile_PassOver},
    {asset::kTagRASP, AssetFile_PassOver},
    {asset::kTagPSPS, AssetFile_PassOver},
    {asset::kTagSTAT, AssetFile_PassOver},
};
}  // namespace

ChunkReaderTable Engine_ChunkReaders() { return {kChunkReaders, sizeof kChunkReaders / sizeof kChunkReaders[0]}; }

ChunkReader Engine_ChunkReader(uint32_t tag) {
    for (const ChunkReaderEntry& e : kChunkReaders)
        if (e.tag == tag) return e.reader;
    return nullptr;
}

bool LoadGameData() {
    QuietConsole()->Output("LoadGameData()\n");
    AssetFile_BeginPass2();
    BeforePass2();
    bool walked = false;
    bool ok = AssetFile_ReadPass2(GameData_Data(), GameData_Size(), Engine_ChunkReaders(), &walked);
    if (!walked) return false;
    // The pages TXTR listed become textures, and the page items name them.
    std::vector<int> textures(TexturePage_Count());
    for (uint32_t i = 0; i < textures.size(); ++i)
        textures[i] = GR_Texture_CreateFromPage(TexturePage_Image(i).image, TexturePage_Image(i).length);
    TexturePages_SetIds(textures);
    if (!LoadGame_FinishPass2()) ok = false;
    if (Runner_GeneralHeader().infoFlags & kInfoScriptObjects) JS_Resource_Init();
    // OPTN "@@DrawColour" is the draw state's colour from the start.
    if (Runner_GameOptions().drawColourGiven) GR_Draw_SetPackedColour(Runner_GameOptions().drawColour);
    return ok;
}

// A failed preparation step shows its message; the caller then ends the preparation.
bool Prepared(bool ok, const char* failure) {
    if (!ok) Runner_MessageBox(failure);
    return ok;
}

bool PrepareGame() {
    QuietConsole()->Output("Extension_Prepare() \n");
    if (!Prepared(Extension_Prepare(), "Failed to prepare extension packages.")) return false;
    QuietConsole()->Output("Code_Constant_Prepare() \n");
    if (!Prepared(Code_Constant_Prepare(), "Failed to define the constants.")) return false;
    QuietConsole()->Output("Script_Prepare() \n");
    if (!Prepared(Script_Prepare(), "Failed to compile the scripts.")) return false;
    QuietConsole()->Output("TimeLine_Prepare() \n");
    if (!Prepared(TimeLine_Prepare(), "Failed to compile the actions in the time lines.")) return false;
    QuietConsole()->Output("Object_Prepare() \n");
    if (!Prepared(Object_Prepare(), "Failed to compile the actions in the objects.")) return false;
    QuietConsole()->Output("Room_Prepare() \n");
    Room_Prepare();
    QuietConsole()->Output("Sound_Prepare() \n");
    // The output starts before the preloaded sounds ask it for their hardware sounds.
    if (!AudioLibrary_IsOpen()) AudioLibrary_SetOutputMode(AudioLibrary_OutputModeForRun(Runner_Headless()));
    Sound_StartSystem();
    Audio_Init();
    if (!Prepared(Sound_Prepare(), "Failed to prepare the sounds.")) return false;
    Audio_Prepare();
    QuietConsole()->Output("InitGraphics() \n");
    QuietConsole()->Output("Finished PrepareGame() \n");
    return true;
}
