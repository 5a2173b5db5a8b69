// The buffer family: its 39 built-ins in registration order with their argument counts, and the two
// vertex-buffer creates that read a byte buffer. The surface and vertex-buffer copies live here because
// they need both the byte buffers and the graphics.
#pragma once
#include "core/builtin_handler.h"

QD_BUILTIN(F_BufferGetSurface);
QD_BUILTIN(F_BufferSetSurface);
QD_BUILTIN(F_BufferCreateFromVertexBuffer);
QD_BUILTIN(F_BufferCreateFromVertexBufferExt);
QD_BUILTIN(F_BufferCopyFromVertexBuffer);
QD_BUILTIN(F_VertexCreateBufferFromBuffer);
QD_BUILTIN(F_VertexCreateBufferFromBufferExt);

void FunctionBuffer_Register();
