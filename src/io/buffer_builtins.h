// The buffer built-ins that need nothing above io (the surface and vertex-buffer copies join them in
// the buffer family's registration, FunctionBuffer_Register). Every one that takes a buffer id checks it
// first: an id naming no buffer is the fatal error "Illegal Buffer Index %d" unless its row says
// otherwise.
#pragma once
#include "core/builtin_handler.h"

class IBuffer;
// The buffer of an id, or null after the fatal "Illegal Buffer Index %d".
IBuffer* BufferArg(int32_t id);

QD_BUILTIN(F_BufferCreate);
QD_BUILTIN(F_BufferDelete);
QD_BUILTIN(F_BufferWrite);
QD_BUILTIN(F_BufferRead);
QD_BUILTIN(F_BufferPoke);
QD_BUILTIN(F_BufferPeek);
QD_BUILTIN(F_BufferSeek);
QD_BUILTIN(F_BufferSave);
QD_BUILTIN(F_BufferSaveExt);
QD_BUILTIN(F_BufferLoad);
QD_BUILTIN(F_BufferLoadExt);
QD_BUILTIN(F_BufferLoadPartial);
QD_BUILTIN(F_BufferSaveAsync);
QD_BUILTIN(F_BufferLoadAsync);
QD_BUILTIN(F_BufferAsyncGroupBegin);
QD_BUILTIN(F_BufferAsyncGroupEnd);
QD_BUILTIN(F_BufferAsyncGroupOption);
QD_BUILTIN(F_BufferCopy);
QD_BUILTIN(F_BufferExists);
QD_BUILTIN(F_BufferGetType);
QD_BUILTIN(F_BufferGetAlignment);
QD_BUILTIN(F_BufferFill);
QD_BUILTIN(F_BufferGetSize);
QD_BUILTIN(F_BufferTell);
QD_BUILTIN(F_BufferResize);
QD_BUILTIN(F_BufferMd5);
QD_BUILTIN(F_BufferSha1);
QD_BUILTIN(F_BufferBase64Encode);
QD_BUILTIN(F_BufferBase64Decode);
QD_BUILTIN(F_BufferBase64DecodeExt);
QD_BUILTIN(F_BufferSizeof);
QD_BUILTIN(F_BufferGetAddress);
QD_BUILTIN(F_BufferCompress);
QD_BUILTIN(F_BufferDecompress);
