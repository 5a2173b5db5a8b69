// The graphic built-ins: the table of the family's 271 names (its 35 legacy tile names follow from
// world/tile_builtins.h) with their registered argument counts and flags, the registration, the
// helpers the handlers share, and the handlers of the shape, sprite, text, colour and texture-handle
// groups. Handlers read their arguments through BuiltinArgs, never more than
// they were given (a handler that reads more than its registered count treats the missing ones as absent),
// and write a real, a string, a pointer or a one-row array, or leave the caller's prepared result.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/function_registry.h"

struct RValue;
class CInstance;

// A row's comment "reads n" gives the arguments its handler reads when that differs from the registered
// count; a row without a handler names a group not built yet.
constexpr int kGraphicFunctionCount = 271;
extern const BuiltinRow g_GraphicFunctions[kGraphicFunctionCount];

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


// Shapes, primitives and render states.
QD_BUILTIN(F_DrawEnableDrawevent); QD_BUILTIN(F_DrawSetBlendMode); QD_BUILTIN(F_DrawSetBlendModeExt);
QD_BUILTIN(F_DrawSetColourWriteEnable); QD_BUILTIN(F_DrawSetAlphaTest); QD_BUILTIN(F_DrawSetAlphaTestRefValue);
QD_BUILTIN(F_DrawGetAlphaTest); QD_BUILTIN(F_DrawGetAlphaTestRefValue); QD_BUILTIN(F_DrawClear);
QD_BUILTIN(F_DrawClearAlpha); QD_BUILTIN(F_DrawPoint); QD_BUILTIN(F_DrawLine); QD_BUILTIN(F_DrawLineWidth);
QD_BUILTIN(F_DrawRectangle); QD_BUILTIN(F_DrawRoundrect); QD_BUILTIN(F_DrawRoundrectExt); QD_BUILTIN(F_DrawTriangle);
QD_BUILTIN(F_DrawCircle); QD_BUILTIN(F_DrawEllipse); QD_BUILTIN(F_DrawArrow); QD_BUILTIN(F_DrawButton);
QD_BUILTIN(F_DrawHealthbar); QD_BUILTIN(F_DrawPath); QD_BUILTIN(F_DrawPointColour); QD_BUILTIN(F_DrawLineColour);
QD_BUILTIN(F_DrawLineWidthColour); QD_BUILTIN(F_DrawRectangleColour); QD_BUILTIN(F_DrawRoundrectColour);
QD_BUILTIN(F_DrawRoundrectColourExt); QD_BUILTIN(F_DrawTriangleColour); QD_BUILTIN(F_DrawCircleColour);
QD_BUILTIN(F_DrawEllipseColour); QD_BUILTIN(F_DrawSetCirclePrecision); QD_BUILTIN(F_DrawPrimitiveBegin);
QD_BUILTIN(F_DrawPrimitiveBeginTexture); QD_BUILTIN(F_DrawPrimitiveEnd); QD_BUILTIN(F_DrawVertex);
QD_BUILTIN(F_DrawVertexColour); QD_BUILTIN(F_DrawVertexTexture); QD_BUILTIN(F_DrawVertexTextureColour);
QD_BUILTIN(F_ShaderEnableCornerId); QD_BUILTIN(F_DrawEnableSwfAa); QD_BUILTIN(F_DrawSetSwfAaLevel);
QD_BUILTIN(F_DrawGetSwfAaLevel);

// Sprites and backgrounds.
QD_BUILTIN(F_CollisionShape); QD_BUILTIN(F_DrawSelf); QD_BUILTIN(F_DrawSprite); QD_BUILTIN(F_DrawShape);
QD_BUILTIN(F_DrawShapeString); QD_BUILTIN(F_DrawSpriteExt); QD_BUILTIN(F_DrawSpritePos);
QD_BUILTIN(F_DrawSpriteStretched); QD_BUILTIN(F_DrawSpriteStretchedExt); QD_BUILTIN(F_DrawSpritePart);
QD_BUILTIN(F_DrawSpritePartExt); QD_BUILTIN(F_DrawSpriteGeneral); QD_BUILTIN(F_DrawSpriteTiled);
QD_BUILTIN(F_DrawSpriteTiledExt); QD_BUILTIN(F_DrawBackground); QD_BUILTIN(F_DrawBackgroundExt);
QD_BUILTIN(F_DrawBackgroundStretched); QD_BUILTIN(F_DrawBackgroundStretchedExt); QD_BUILTIN(F_DrawBackgroundPart);
QD_BUILTIN(F_DrawBackgroundPartExt); QD_BUILTIN(F_DrawBackgroundGeneral); QD_BUILTIN(F_DrawBackgroundTiled);
QD_BUILTIN(F_DrawBackgroundTiledExt);

// Texture handles.
QD_BUILTIN(F_SpriteGetUvs); QD_BUILTIN(F_BackgroundGetUvs); QD_BUILTIN(F_FontGetUvs); QD_BUILTIN(F_SpriteGetTexture);
QD_BUILTIN(F_BackgroundGetTexture); QD_BUILTIN(F_FontGetTexture); QD_BUILTIN(F_TextureExists);
QD_BUILTIN(F_TextureSetInterpolation); QD_BUILTIN(F_TextureSetInterpolationExt); QD_BUILTIN(F_TextureSetBlending);
QD_BUILTIN(F_TextureSetRepeat); QD_BUILTIN(F_TextureSetRepeatExt); QD_BUILTIN(F_TextureGetWidth);
QD_BUILTIN(F_TextureGetHeight); QD_BUILTIN(F_TexturePreload); QD_BUILTIN(F_TextureSetPriority);
QD_BUILTIN(F_TextureGlobalScale); QD_BUILTIN(F_TextureGetUvs);

// Text and fonts.
QD_BUILTIN(F_DrawSetFont); QD_BUILTIN(F_DrawSetHalign); QD_BUILTIN(F_DrawSetValign); QD_BUILTIN(F_StringWidth);
QD_BUILTIN(F_StringHeight); QD_BUILTIN(F_StringWidthExt); QD_BUILTIN(F_StringHeightExt); QD_BUILTIN(F_DrawText);
QD_BUILTIN(F_DrawTextExt); QD_BUILTIN(F_DrawTextTransformed); QD_BUILTIN(F_DrawTextExtTransformed);
QD_BUILTIN(F_DrawTextColour); QD_BUILTIN(F_DrawTextTransformedColour); QD_BUILTIN(F_DrawTextExtColour);
QD_BUILTIN(F_DrawTextExtTransformedColour);

// Colours.
QD_BUILTIN(F_DrawSetColour); QD_BUILTIN(F_DrawSetAlpha); QD_BUILTIN(F_DrawGetColour); QD_BUILTIN(F_DrawGetAlpha);
QD_BUILTIN(F_MakeColourRgb); QD_BUILTIN(F_MakeColourHsv); QD_BUILTIN(F_ColourGetRed); QD_BUILTIN(F_ColourGetGreen);
QD_BUILTIN(F_ColourGetBlue); QD_BUILTIN(F_ColourGetHue); QD_BUILTIN(F_ColourGetSaturation);
QD_BUILTIN(F_ColourGetValue); QD_BUILTIN(F_MergeColour);

// Surfaces and screen read-back.
// The whole back buffer as a PNG file in the save area (the snapshot action's command). An empty name is
// the non-fatal error "Trying to save screen to empty image file name."; a failed read writes nothing.
void Command_Snapshot(const char* name);
QD_BUILTIN(F_ScreenSave); QD_BUILTIN(F_ScreenSavePart); QD_BUILTIN(F_DrawGetpixel); QD_BUILTIN(F_DrawGetpixelExt);
QD_BUILTIN(F_SurfaceCreate); QD_BUILTIN(F_SurfaceCreateExt); QD_BUILTIN(F_SurfaceCreateSpecial);
QD_BUILTIN(F_SurfaceResize); QD_BUILTIN(F_SurfaceFree); QD_BUILTIN(F_SurfaceExists); QD_BUILTIN(F_SurfaceGetWidth);
QD_BUILTIN(F_SurfaceGetHeight); QD_BUILTIN(F_SurfaceGetTexture); QD_BUILTIN(F_SurfaceSetTarget);
QD_BUILTIN(F_SurfaceSetTargetExt); QD_BUILTIN(F_SurfaceResetTarget); QD_BUILTIN(F_SurfaceDepthDisable);
QD_BUILTIN(F_SurfaceGetDepthDisable); QD_BUILTIN(F_DrawSurface); QD_BUILTIN(F_DrawSurfaceExt);
QD_BUILTIN(F_DrawSurfaceStretched); QD_BUILTIN(F_DrawSurfaceStretchedExt); QD_BUILTIN(F_DrawSurfacePart);
QD_BUILTIN(F_DrawSurfacePartExt); QD_BUILTIN(F_DrawSurfaceGeneral); QD_BUILTIN(F_DrawSurfaceTiled);
QD_BUILTIN(F_DrawSurfaceTiledExt); QD_BUILTIN(F_SurfaceSave); QD_BUILTIN(F_SurfaceSavePart);
QD_BUILTIN(F_SurfaceGetpixel); QD_BUILTIN(F_SurfaceGetpixelExt); QD_BUILTIN(F_SurfaceCopy);
QD_BUILTIN(F_SurfaceCopyPart);

// Display and window.
QD_BUILTIN(F_DisplayGetColordepth); QD_BUILTIN(F_DisplayGetFrequency); QD_BUILTIN(F_DisplayGetHeight);
QD_BUILTIN(F_DisplayGetOrientation); QD_BUILTIN(F_DisplayGetSleepMargin); QD_BUILTIN(F_DisplayGetTimingMethod);
QD_BUILTIN(F_DisplayGetWidth); QD_BUILTIN(F_DisplayMouseGetX); QD_BUILTIN(F_DisplayMouseGetY);
QD_BUILTIN(F_DisplayMouseSet); QD_BUILTIN(F_DisplayReset); QD_BUILTIN(F_DisplayReturnsZero);
QD_BUILTIN(F_DisplaySetAll); QD_BUILTIN(F_DisplaySetColordepth); QD_BUILTIN(F_DisplaySetFrequency);
QD_BUILTIN(F_DisplaySetSize); QD_BUILTIN(F_DisplaySetSleepMargin); QD_BUILTIN(F_DisplaySetTimingMethod);
QD_BUILTIN(F_DisplayTestAll); QD_BUILTIN(F_WindowCenter); QD_BUILTIN(F_WindowGetCaption);
QD_BUILTIN(F_WindowGetColour); QD_BUILTIN(F_WindowGetCursor); QD_BUILTIN(F_WindowGetFullscreen);
QD_BUILTIN(F_WindowGetHeight); QD_BUILTIN(F_WindowGetVisible); QD_BUILTIN(F_WindowGetVisibleRects);
QD_BUILTIN(F_WindowGetWidth); QD_BUILTIN(F_WindowGetX); QD_BUILTIN(F_WindowGetY); QD_BUILTIN(F_WindowMouseGetX);
QD_BUILTIN(F_WindowMouseGetY); QD_BUILTIN(F_WindowMouseSet); QD_BUILTIN(F_WindowNothing);
QD_BUILTIN(F_WindowSetCaption); QD_BUILTIN(F_WindowSetColour); QD_BUILTIN(F_WindowSetCursor);
QD_BUILTIN(F_WindowSetFullscreen); QD_BUILTIN(F_WindowSetMaxHeight); QD_BUILTIN(F_WindowSetMaxWidth);
QD_BUILTIN(F_WindowSetMinHeight); QD_BUILTIN(F_WindowSetMinWidth); QD_BUILTIN(F_WindowSetPosition);
QD_BUILTIN(F_WindowSetRectangle); QD_BUILTIN(F_WindowSetSize); QD_BUILTIN(F_WindowViewMouseGetX);
QD_BUILTIN(F_WindowViewMouseGetY); QD_BUILTIN(F_WindowViewsMouseGetX); QD_BUILTIN(F_WindowViewsMouseGetY);

// Skeletons.
QD_BUILTIN(F_SkeletonAnimationSet); QD_BUILTIN(F_SkeletonAnimationGet); QD_BUILTIN(F_SkeletonAnimationMix);
QD_BUILTIN(F_SkeletonAnimationSetExt); QD_BUILTIN(F_SkeletonAnimationGetDuration);
QD_BUILTIN(F_SkeletonAnimationGetFrames); QD_BUILTIN(F_SkeletonAnimationClear); QD_BUILTIN(F_SkeletonSkinSet);
QD_BUILTIN(F_SkeletonSkinGet); QD_BUILTIN(F_SkeletonAttachmentSet); QD_BUILTIN(F_SkeletonAttachmentGet);
QD_BUILTIN(F_SkeletonAttachmentCreate); QD_BUILTIN(F_SkeletonCollisionDrawSet); QD_BUILTIN(F_SkeletonBoneDataGet);
QD_BUILTIN(F_SkeletonBoneDataSet); QD_BUILTIN(F_SkeletonBoneStateGet); QD_BUILTIN(F_SkeletonBoneStateSet);
QD_BUILTIN(F_DrawSkeleton); QD_BUILTIN(F_DrawSkeletonTime); QD_BUILTIN(F_DrawSkeletonInstance);
QD_BUILTIN(F_DrawSkeletonCollision); QD_BUILTIN(F_SkeletonAnimationList); QD_BUILTIN(F_SkeletonSkinList);
QD_BUILTIN(F_SkeletonSlotData); QD_BUILTIN(F_SkeletonAnimationGetFrame); QD_BUILTIN(F_SkeletonAnimationSetFrame);
QD_BUILTIN(F_SkeletonGetMinmax); QD_BUILTIN(F_SkeletonGetNumBounds); QD_BUILTIN(F_SkeletonGetBounds);
