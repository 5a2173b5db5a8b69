// The runner's built-in shaders as GLSL 330 sources, with their vertex layouts. Constant buffers follow the
// state manager's layouts (std140 blocks): vertex slot 0 matrices, vertex slot 1 material, vertex slot 2
// lights, pixel slot 0 material; the texture is read at stage 0.
#pragma once
#include "platform/gpu/gpu_device.h"

enum BuiltInShaderPair { SHADER_UNLIT_3D = 0, SHADER_LIT_3D = 1, SHADER_UNTEXTURED = 2, SHADER_TEXTURED = 3, SHADER_PAIRS = 4 };

const char* BuiltInShader_VertexSource(int pair);
// Pixel-shader variants: bit 0 keeps the alpha test, bit 1 the fog; bit 2 is for batches whose every
// vertex colour is opaque white: the textured shader then leaves out the multiply by it (a texel times
// 1.0 is the texel, bit for bit). The default is the general shader with alpha test and fog.
enum { PS_ALPHATEST = 1, PS_FOG = 2, PS_WHITE = 4, PS_VARIANTS = 8 };
const char* BuiltInShader_PixelSource(int pair, int variant = PS_ALPHATEST | PS_FOG);
// Input elements of the pair's vertex layout (SVertexPNCT for both 3-D pairs, SVertexPC, SVertexTCP).
const GpuInputElement* BuiltInShader_InputElements(int pair, uint32_t* count);
