// The graphic built-ins: the table of the family's 271 names (its 35 legacy tile names follow from
// world/tile_builtins.h) with their registered argument counts and flags, the registration, the
// helpers the handlers share, and the handlers of the shape, sprite, text, colour and texture-handle
// groups. Handlers read their arguments with the typed getters, never more than
// they were given (a handler that reads more than its registered count treats the missing ones as absent),
// and write a real, a string, a pointer or a one-row array, or leave the caller's prepared result.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/builtin_handler.h"

struct RValue;
class CInstance;

struct GraphicFunctionRow {
    const char* name;
    int32_t argc;             // registered count: what the registry and `length` report
    uint8_t flag;
    BuiltinHandler handler;   // null while the group that handles the name is not built: not registered
    int32_t reads;            // arguments the handler reads when that differs from argc, else -1
};
constexpr int kGraphicFunctionCount = 271;
extern const GraphicFunctionRow g_GraphicFunctions[kGraphicFunctionCount];

// Registers every name of the table whose handler exists, in the table's order.
void GraphicFunctions_Register();

// Shared helpers.
void MakeRealArrayResult(RValue& result, int n, const double* values);
// Element i is a string holding a copy of texts[i] when that is given, else the real reals[i].
void MakeMixedArrayResult(RValue& result, int n, const double* reals, const char* const* texts);
// Frame (argument 1; negative: floor of self's image_index) and sprite (argument 0); false after reporting
// "Trying to draw non-existing sprite.".
bool GetSpriteAndFrameArgs(CInstance* self, int argc, RValue* args, int32_t* sprite, int32_t* frame);
// The value's text in a new memory-manager block (at least capacity bytes to start with) for the caller to free.
char* Value_ToNewText(size_t capacity, const RValue* value);
void Pixels_SetOpaque(uint8_t* pixels, int count, int rows);
void Pixels_SwapRedBlue(uint8_t* pixels, int count, int rows);
// The UV set of a handle: left, top, right, bottom on the page, the item's offsets, its size over the
// untrimmed size; 0, 0, 1, 1, 0, 0, 1, 1 for an index, -1 or a handle that names no live item.
void TextureHandle_UVs(int64_t handle, double out[8]);
// Floor of an instance's image_index, 0 when its fields cannot be read.
int32_t Instance_FloorImageIndex(CInstance* inst);

#define QD_GRAPHIC(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Shapes, primitives and render states.
QD_GRAPHIC(F_DrawEnableDrawevent); QD_GRAPHIC(F_DrawSetBlendMode); QD_GRAPHIC(F_DrawSetBlendModeExt);
QD_GRAPHIC(F_DrawSetColourWriteEnable); QD_GRAPHIC(F_DrawSetAlphaTest); QD_GRAPHIC(F_DrawSetAlphaTestRefValue);
QD_GRAPHIC(F_DrawGetAlphaTest); QD_GRAPHIC(F_DrawGetAlphaTestRefValue); QD_GRAPHIC(F_DrawClear);
QD_GRAPHIC(F_DrawClearAlpha); QD_GRAPHIC(F_DrawPoint); QD_GRAPHIC(F_DrawLine); QD_GRAPHIC(F_DrawLineWidth);
QD_GRAPHIC(F_DrawRectangle); QD_GRAPHIC(F_DrawRoundrect); QD_GRAPHIC(F_DrawRoundrectExt); QD_GRAPHIC(F_DrawTriangle);
QD_GRAPHIC(F_DrawCircle); QD_GRAPHIC(F_DrawEllipse); QD_GRAPHIC(F_DrawArrow); QD_GRAPHIC(F_DrawButton);
QD_GRAPHIC(F_DrawHealthbar); QD_GRAPHIC(F_DrawPath); QD_GRAPHIC(F_DrawPointColour); QD_GRAPHIC(F_DrawLineColour);
QD_GRAPHIC(F_DrawLineWidthColour); QD_GRAPHIC(F_DrawRectangleColour); QD_GRAPHIC(F_DrawRoundrectColour);
QD_GRAPHIC(F_DrawRoundrectColourExt); QD_GRAPHIC(F_DrawTriangleColour); QD_GRAPHIC(F_DrawCircleColour);
QD_GRAPHIC(F_DrawEllipseColour); QD_GRAPHIC(F_DrawSetCirclePrecision); QD_GRAPHIC(F_DrawPrimitiveBegin);
QD_GRAPHIC(F_DrawPrimitiveBeginTexture); QD_GRAPHIC(F_DrawPrimitiveEnd); QD_GRAPHIC(F_DrawVertex);
QD_GRAPHIC(F_DrawVertexColour); QD_GRAPHIC(F_DrawVertexTexture); QD_GRAPHIC(F_DrawVertexTextureColour);
QD_GRAPHIC(F_ShaderEnableCornerId); QD_GRAPHIC(F_DrawEnableSwfAa); QD_GRAPHIC(F_DrawSetSwfAaLevel);
QD_GRAPHIC(F_DrawGetSwfAaLevel);

// Sprites and backgrounds.
QD_GRAPHIC(F_CollisionShape); QD_GRAPHIC(F_DrawSelf); QD_GRAPHIC(F_DrawSprite); QD_GRAPHIC(F_DrawShape);
QD_GRAPHIC(F_DrawShapeString); QD_GRAPHIC(F_DrawSpriteExt); QD_GRAPHIC(F_DrawSpritePos);
QD_GRAPHIC(F_DrawSpriteStretched); QD_GRAPHIC(F_DrawSpriteStretchedExt); QD_GRAPHIC(F_DrawSpritePart);
QD_GRAPHIC(F_DrawSpritePartExt); QD_GRAPHIC(F_DrawSpriteGeneral); QD_GRAPHIC(F_DrawSpriteTiled);
QD_GRAPHIC(F_DrawSpriteTiledExt); QD_GRAPHIC(F_DrawBackground); QD_GRAPHIC(F_DrawBackgroundExt);
QD_GRAPHIC(F_DrawBackgroundStretched); QD_GRAPHIC(F_DrawBackgroundStretchedExt); QD_GRAPHIC(F_DrawBackgroundPart);
QD_GRAPHIC(F_DrawBackgroundPartExt); QD_GRAPHIC(F_DrawBackgroundGeneral); QD_GRAPHIC(F_DrawBackgroundTiled);
QD_GRAPHIC(F_DrawBackgroundTiledExt);

// Texture handles.
QD_GRAPHIC(F_SpriteGetUvs); QD_GRAPHIC(F_BackgroundGetUvs); QD_GRAPHIC(F_FontGetUvs); QD_GRAPHIC(F_SpriteGetTexture);
QD_GRAPHIC(F_BackgroundGetTexture); QD_GRAPHIC(F_FontGetTexture); QD_GRAPHIC(F_TextureExists);
QD_GRAPHIC(F_TextureSetInterpolation); QD_GRAPHIC(F_TextureSetInterpolationExt); QD_GRAPHIC(F_TextureSetBlending);
QD_GRAPHIC(F_TextureSetRepeat); QD_GRAPHIC(F_TextureSetRepeatExt); QD_GRAPHIC(F_TextureGetWidth);
QD_GRAPHIC(F_TextureGetHeight); QD_GRAPHIC(F_TexturePreload); QD_GRAPHIC(F_TextureSetPriority);
QD_GRAPHIC(F_TextureGlobalScale); QD_GRAPHIC(F_TextureGetUvs);

// Text and fonts.
QD_GRAPHIC(F_DrawSetFont); QD_GRAPHIC(F_DrawSetHalign); QD_GRAPHIC(F_DrawSetValign); QD_GRAPHIC(F_StringWidth);
QD_GRAPHIC(F_StringHeight); QD_GRAPHIC(F_StringWidthExt); QD_GRAPHIC(F_StringHeightExt); QD_GRAPHIC(F_DrawText);
QD_GRAPHIC(F_DrawTextExt); QD_GRAPHIC(F_DrawTextTransformed); QD_GRAPHIC(F_DrawTextExtTransformed);
QD_GRAPHIC(F_DrawTextColour); QD_GRAPHIC(F_DrawTextTransformedColour); QD_GRAPHIC(F_DrawTextExtColour);
QD_GRAPHIC(F_DrawTextExtTransformedColour);

// Colours.
QD_GRAPHIC(F_DrawSetColour); QD_GRAPHIC(F_DrawSetAlpha); QD_GRAPHIC(F_DrawGetColour); QD_GRAPHIC(F_DrawGetAlpha);
QD_GRAPHIC(F_MakeColourRgb); QD_GRAPHIC(F_MakeColourHsv); QD_GRAPHIC(F_ColourGetRed); QD_GRAPHIC(F_ColourGetGreen);
QD_GRAPHIC(F_ColourGetBlue); QD_GRAPHIC(F_ColourGetHue); QD_GRAPHIC(F_ColourGetSaturation);
QD_GRAPHIC(F_ColourGetValue); QD_GRAPHIC(F_MergeColour);

// Surfaces and screen read-back.
// The whole back buffer as a PNG file in the save area (the snapshot action's command). An empty name is
// the non-fatal error "Trying to save screen to empty image file name."; a failed read writes nothing.
void Command_Snapshot(const char* name);
QD_GRAPHIC(F_ScreenSave); QD_GRAPHIC(F_ScreenSavePart); QD_GRAPHIC(F_DrawGetpixel); QD_GRAPHIC(F_DrawGetpixelExt);
QD_GRAPHIC(F_SurfaceCreate); QD_GRAPHIC(F_SurfaceCreateExt); QD_GRAPHIC(F_SurfaceCreateSpecial);
QD_GRAPHIC(F_SurfaceResize); QD_GRAPHIC(F_SurfaceFree); QD_GRAPHIC(F_SurfaceExists); QD_GRAPHIC(F_SurfaceGetWidth);
QD_GRAPHIC(F_SurfaceGetHeight); QD_GRAPHIC(F_SurfaceGetTexture); QD_GRAPHIC(F_SurfaceSetTarget);
QD_GRAPHIC(F_SurfaceSetTargetExt); QD_GRAPHIC(F_SurfaceResetTarget); QD_GRAPHIC(F_SurfaceDepthDisable);
QD_GRAPHIC(F_SurfaceGetDepthDisable); QD_GRAPHIC(F_DrawSurface); QD_GRAPHIC(F_DrawSurfaceExt);
QD_GRAPHIC(F_DrawSurfaceStretched); QD_GRAPHIC(F_DrawSurfaceStretchedExt); QD_GRAPHIC(F_DrawSurfacePart);
QD_GRAPHIC(F_DrawSurfacePartExt); QD_GRAPHIC(F_DrawSurfaceGeneral); QD_GRAPHIC(F_DrawSurfaceTiled);
QD_GRAPHIC(F_DrawSurfaceTiledExt); QD_GRAPHIC(F_SurfaceSave); QD_GRAPHIC(F_SurfaceSavePart);
QD_GRAPHIC(F_SurfaceGetpixel); QD_GRAPHIC(F_SurfaceGetpixelExt); QD_GRAPHIC(F_SurfaceCopy);
QD_GRAPHIC(F_SurfaceCopyPart);

// Display and window.
QD_GRAPHIC(F_DisplayGetColordepth); QD_GRAPHIC(F_DisplayGetFrequency); QD_GRAPHIC(F_DisplayGetHeight);
QD_GRAPHIC(F_DisplayGetOrientation); QD_GRAPHIC(F_DisplayGetSleepMargin); QD_GRAPHIC(F_DisplayGetTimingMethod);
QD_GRAPHIC(F_DisplayGetWidth); QD_GRAPHIC(F_DisplayMouseGetX); QD_GRAPHIC(F_DisplayMouseGetY);
QD_GRAPHIC(F_DisplayMouseSet); QD_GRAPHIC(F_DisplayReset); QD_GRAPHIC(F_DisplayReturnsZero);
QD_GRAPHIC(F_DisplaySetAll); QD_GRAPHIC(F_DisplaySetColordepth); QD_GRAPHIC(F_DisplaySetFrequency);
QD_GRAPHIC(F_DisplaySetSize); QD_GRAPHIC(F_DisplaySetSleepMargin); QD_GRAPHIC(F_DisplaySetTimingMethod);
QD_GRAPHIC(F_DisplayTestAll); QD_GRAPHIC(F_WindowCenter); QD_GRAPHIC(F_WindowGetCaption);
QD_GRAPHIC(F_WindowGetColour); QD_GRAPHIC(F_WindowGetCursor); QD_GRAPHIC(F_WindowGetFullscreen);
QD_GRAPHIC(F_WindowGetHeight); QD_GRAPHIC(F_WindowGetVisible); QD_GRAPHIC(F_WindowGetVisibleRects);
QD_GRAPHIC(F_WindowGetWidth); QD_GRAPHIC(F_WindowGetX); QD_GRAPHIC(F_WindowGetY); QD_GRAPHIC(F_WindowMouseGetX);
QD_GRAPHIC(F_WindowMouseGetY); QD_GRAPHIC(F_WindowMouseSet); QD_GRAPHIC(F_WindowNothing);
QD_GRAPHIC(F_WindowSetCaption); QD_GRAPHIC(F_WindowSetColour); QD_GRAPHIC(F_WindowSetCursor);
QD_GRAPHIC(F_WindowSetFullscreen); QD_GRAPHIC(F_WindowSetMaxHeight); QD_GRAPHIC(F_WindowSetMaxWidth);
QD_GRAPHIC(F_WindowSetMinHeight); QD_GRAPHIC(F_WindowSetMinWidth); QD_GRAPHIC(F_WindowSetPosition);
QD_GRAPHIC(F_WindowSetRectangle); QD_GRAPHIC(F_WindowSetSize); QD_GRAPHIC(F_WindowViewMouseGetX);
QD_GRAPHIC(F_WindowViewMouseGetY); QD_GRAPHIC(F_WindowViewsMouseGetX); QD_GRAPHIC(F_WindowViewsMouseGetY);
