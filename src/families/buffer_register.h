// The buffer family: its 39 built-ins in registration order with their argument counts. The surface
// copies live here because they need the surfaces; the two vertex-buffer copies report the missing
// vertex buffer until vertex buffers exist.
#pragma once
#include "core/builtin_handler.h"

QD_BUILTIN(F_BufferGetSurface);
QD_BUILTIN(F_BufferSetSurface);
QD_BUILTIN(F_BufferCreateFromVertexBuffer);
QD_BUILTIN(F_BufferCreateFromVertexBufferExt);
QD_BUILTIN(F_BufferCopyFromVertexBuffer);

void FunctionBuffer_Register();
