/*
 * Script functions that unpack their arguments, find the buffer, hand the work to IBuffer or to
 * the asynchronous requests and put the outcome in result. BuiltinArgs gives the arguments one
 * after the other, so the order of the reads is the script's argument order. An id without a
 * buffer is a fatal error through BufferArg, a quiet neutral answer for the queries built on
 * QueryBuffer, and handled on the spot elsewhere. New buffers come from Buffer_Create,
 * NewFilledBuffer or WrapResult, and the script gets their id.
 */
#include "io/buffer_builtins.h"

#include <cstdlib>
#include <cstring>

#include "core/error_report.h"
#include "core/value_convert.h"
#include "io/buffer.h"
#include "io/buffer_async.h"

// The caller still gets null after the error and must return before using it.
IBuffer* BufferArg(int32_t id) {
    IBuffer* b = Buffer_Get(id);
    if (!b) Error_Fatal("Illegal Buffer Index %d", id);
    return b;
}

namespace {
void SetPointer(RValue& result, void* p) {
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_PTR;
    result.ptr = p;
}

// The id an argument names for the queries that never report: a number of any kind or a text of one.
bool QueryId(const RValue& v, int32_t* id) {
    switch (v.kind & KIND_MASK) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: *id = QDGetInt32(&v, 0, 1); return true;
    case VALUE_STRING: {
        const char* text = RValue_GetText(&v);
        if (!text || !*text) return false;
        char* end = nullptr;
        const double d = std::strtod(text, &end);
        // The whole text must be a number: 12x is refused, 3.7 gives 3. The open bounds let
        // through exactly what truncates into 32 bits, such as 2147483647.5, and the negated test
        // also refuses a NaN.
        if (*end || !(d > -2147483649.0 && d < 2147483648.0)) return false;
        *id = int32_t(d);
        return true;
    }
    default: return false;
    }
}
IBuffer* QueryBuffer(int argc, RValue* args) {
    int32_t id = -1;
    return argc > 0 && QueryId(args[0], &id) ? Buffer_Get(id) : nullptr;
}

// A new empty grow buffer filled by `fill`; deleted again with "Cannot load buffer file %s" when it fails.
template <class Fill>
int32_t NewFilledBuffer(const char* name, Fill fill) {
    // The slot is taken before the filling, so a failure has to give it back; the id is then free
    // for the next buffer.
    const int32_t id = Buffer_CreateEmpty();
    if (fill(Buffer_Get(id))) return id;
    Buffer_Delete(id);
    Error_Fatal("Cannot load buffer file %s", name ? name : "");
    return -1;
}

// One of a buffer's sizes or positions; -1 for a buffer that does not exist.
template <class Reader>
void BufferNumber(RValue& result, RValue* args, int argc, Reader reader) {
    IBuffer* b = BufferArg(BuiltinArgs{args, argc}.Int());
    RValue_SetReal(&result, b ? double((b->*reader)()) : -1.0);
}

// buffer_save_async and buffer_load_async: the buffer, the file name, the offset and the size handed to
// the request; its id is the result.
template <class Start>
void StartAsyncFile(RValue& result, RValue* args, int argc, Start start) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int();
    const char* name = a.Text();
    // Separate declarators are evaluated in order, the arguments of one call need not be; reading
    // into locals first keeps offset and size from being swapped.
    const int32_t offset = a.Int(), size = a.Int();
    RValue_SetReal(&result, start(id, name, offset, size));
}

// buffer_load_ext and buffer_base64_decode_ext: a text (a file's name, Base64) put into an existing buffer
// at an offset.
template <class Put>
void PutTextAt(RValue& result, RValue* args, int argc, Put put) {
    BuiltinArgs a{args, argc};
    IBuffer* b = BufferArg(a.Int());
    if (!b) return;
    const char* text = a.Text();
    const int32_t offset = a.Int();
    // What put returns is dropped: a missing file or undecodable Base64 leaves result undefined
    // just as a success does, with no error from here.
    put(b, text, offset);
    RValue_SetUndefined(&result);
}

// A block (malloc'd) as a new fixed buffer that owns it; -1 for none.
int32_t WrapResult(uint8_t* block, int64_t length) { return block ? Buffer_WrapMemory(block, length, true) : -1; }
}  // namespace

QD_BUILTIN(F_BufferCreate) {
    BuiltinArgs a{args, argc};
    const int32_t size = a.Int(), kind = a.Int(), alignment = a.Int();
    // Set before the checks, so each refusal below leaves -1.
    RValue_SetReal(&result, -1);
    if (size <= 0) return Error_Fatal("buffer_create: Illegal size %d", size);
    if (alignment < 1 || alignment > 1024) return Error_Fatal("buffer_create: Illegal alignment size %d", alignment);
    RValue_SetReal(&result, Buffer_Create(size, kind, alignment));
}

QD_BUILTIN(F_BufferDelete) {
    const int32_t id = BuiltinArgs{args, argc}.Int();
    IBuffer* b = Buffer_Get(id);
    // A second delete of the same id reports nothing, but ids are reused: once a new buffer has
    // taken the slot, the old id deletes that one.
    if (!b) return;
    // A pending load keeps a plain pointer to the buffer and would write into freed memory.
    if (b->InUse() > 0) return Error_Fatal("Cannot delete buffer, it's in use by %d others", b->InUse());
    Buffer_Delete(id);
}

QD_BUILTIN(F_BufferWrite) {
    BuiltinArgs a{args, argc};
    IBuffer* b = BufferArg(a.Int());
    if (!b) return;
    const int32_t type = a.Int();
    // The value is handed over as the raw argument, for Write to convert by type; without one
    // nothing is written and result stays as it was.
    if (argc < 3) return;
    RValue_SetReal(&result, b->Write(type, args[2]));
}

QD_BUILTIN(F_BufferRead) {
    BuiltinArgs a{args, argc};
    IBuffer* b = BufferArg(a.Int());
    if (!b) return;
    const int32_t type = a.Int();
    // The value -3 alone proves nothing: a stored s8 of -3 is read with code 0 and stays. A
    // refused type fails with real 0 and is not reported here. Only a failed read with -3 becomes
    // 0 and an error.
    if (b->Read(type, &result) != 0 && (result.kind & KIND_MASK) == VALUE_REAL && result.val == -3.0) {
        RValue_SetReal(&result, 0);
        Error_Fatal("Attempting to read from outside the buffer, returning 0");
    }
}

QD_BUILTIN(F_BufferPoke) {
    BuiltinArgs a{args, argc};
    IBuffer* b = BufferArg(a.Int());
    if (!b) return;
    const int32_t offset = a.Int(), type = a.Int();
    if (argc >= 4) b->Poke(offset, type, args[3]);
    RValue_SetUndefined(&result);
}

QD_BUILTIN(F_BufferPeek) {
    BuiltinArgs a{args, argc};
    IBuffer* b = BufferArg(a.Int());
    if (!b) return;
    const int32_t offset = a.Int(), type = a.Int();
    // Peek leaves its target untouched when it reads nothing, so the script then gets undefined.
    RValue_SetUndefined(&result);
    b->Peek(offset, type, &result);
}

QD_BUILTIN(F_BufferSeek) {
    BuiltinArgs a{args, argc};
    IBuffer* b = BufferArg(a.Int());
    RValue_SetReal(&result, -1);
    if (!b) return;
    const int32_t base = a.Int(), offset = a.Int();
    RValue_SetReal(&result, double(b->Seek(base, offset)));
}

QD_BUILTIN(F_BufferTell) { BufferNumber(result, args, argc, &IBuffer::Position); }

QD_BUILTIN(F_BufferSave) {
    BuiltinArgs a{args, argc};
    IBuffer* b = BufferArg(a.Int());
    if (!b) return;
    b->Save(a.Text(), 0, -1);
    RValue_SetReal(&result, 0);
}

QD_BUILTIN(F_BufferSaveExt) {
    BuiltinArgs a{args, argc};
    IBuffer* b = BufferArg(a.Int());
    if (!b) return;
    const char* name = a.Text();
    const int32_t offset = a.Int(), size = a.Int();
    b->Save(name, offset, size);
    RValue_SetUndefined(&result);
}

QD_BUILTIN(F_BufferLoad) {
    const char* name = BuiltinArgs{args, argc}.Text();
    RValue_SetReal(&result, NewFilledBuffer(name, [&](IBuffer* b) { return b->Load(name, 0, -1, 0); }));
}

QD_BUILTIN(F_BufferLoadExt) {
    PutTextAt(result, args, argc, [](IBuffer* b, const char* name, int32_t offset) { b->Load(name, 0, -1, offset); });
}

QD_BUILTIN(F_BufferLoadPartial) {
    BuiltinArgs a{args, argc};
    IBuffer* b = BufferArg(a.Int());
    if (!b) return;
    const char* name = a.Text();
    const int32_t from = a.Int(), length = a.Int(), to = a.Int();
    b->Load(name, from, length, to);
    RValue_SetUndefined(&result);
}

QD_BUILTIN(F_BufferSaveAsync) { StartAsyncFile(result, args, argc, BufferAsync_Save); }

QD_BUILTIN(F_BufferLoadAsync) { StartAsyncFile(result, args, argc, BufferAsync_Load); }

QD_BUILTIN(F_BufferAsyncGroupBegin) {
    BufferAsync_GroupBegin(BuiltinArgs{args, argc}.Text());
    RValue_SetUndefined(&result);
}

QD_BUILTIN(F_BufferAsyncGroupEnd) { RValue_SetReal(&result, BufferAsync_GroupEnd()); }

QD_BUILTIN(F_BufferAsyncGroupOption) {
    BuiltinArgs a{args, argc};
    const char* name = a.Text();
    // The value stays an RValue because each option converts it in its own way; without a value
    // the option is not looked at.
    RValue_SetReal(&result, argc >= 2 ? BufferAsync_GroupOption(name, args[1]) : 0);
}

QD_BUILTIN(F_BufferCopy) {
    BuiltinArgs a{args, argc};
    const int32_t source = a.Int(), offset = a.Int(), size = a.Int(), dest = a.Int(), destOffset = a.Int();
    IBuffer* s = Buffer_Get(source);
    if (!s) return Error_Fatal("Illegal Source Buffer Index %d", source);
    IBuffer* d = Buffer_Get(dest);
    if (!d) return Error_Fatal("Illegal Destination Buffer Index %d", dest);
    if (s == d) return Error_Fatal("Source and Destination buffers can't be the same");
    s->CopyTo(offset, size, d, destOffset);
    RValue_SetReal(&result, 0);
}

// An array, an undefined or a missing argument simply gives false, and the text 5 asks about
// buffer 5.
QD_BUILTIN(F_BufferExists) { RValue_SetBool(&result, QueryBuffer(argc, args) != nullptr); }

QD_BUILTIN(F_BufferGetType) {
    const IBuffer* b = QueryBuffer(argc, args);
    RValue_SetReal(&result, b ? b->Kind() : -1);
}

QD_BUILTIN(F_BufferGetAlignment) {
    const IBuffer* b = QueryBuffer(argc, args);
    RValue_SetReal(&result, b ? b->Alignment() : -1);
}

QD_BUILTIN(F_BufferFill) {
    BuiltinArgs a{args, argc};
    IBuffer* b = BufferArg(a.Int());
    if (!b) return;
    const int32_t offset = a.Int(), type = a.Int();
    if (argc < 5) return;
    // The fill value is the fourth argument and is not taken through a, so the size behind it is
    // read by its position; a.Int() would give the fill value instead.
    const int32_t size = a.At(4).Int();
    b->Fill(offset, size, type, args[3], -1, true);
    RValue_SetUndefined(&result);
}

QD_BUILTIN(F_BufferGetSize) { BufferNumber(result, args, argc, &IBuffer::Size); }

QD_BUILTIN(F_BufferResize) {
    BuiltinArgs a{args, argc};
    IBuffer* b = BufferArg(a.Int());
    if (!b) return;
    // A refused size changes nothing and is not reported here; the script can tell by asking for
    // the size.
    b->Resize(a.Int());
    RValue_SetUndefined(&result);
}

namespace {
// The texts made from a range of a buffer (its digests, its base64 form): buffer, offset, size. Undefined
// when no text is made.
void RangeText(RValue& result, int argc, RValue* args, void (IBuffer::*make)(RValue*, int64_t, int64_t)) {
    BuiltinArgs a{args, argc};
    IBuffer* b = BufferArg(a.Int());
    if (!b) return;
    const int32_t offset = a.Int(), size = a.Int();
    // The member called next writes over this only when it has made a text.
    RValue_SetUndefined(&result);
    (b->*make)(&result, offset, size);
}
}  // namespace

QD_BUILTIN(F_BufferMd5) { RangeText(result, argc, args, &IBuffer::MD5); }
QD_BUILTIN(F_BufferSha1) { RangeText(result, argc, args, &IBuffer::SHA1); }
QD_BUILTIN(F_BufferBase64Encode) { RangeText(result, argc, args, &IBuffer::Base64Encode); }

QD_BUILTIN(F_BufferBase64Decode) {
    const char* text = BuiltinArgs{args, argc}.Text();
    RValue_SetReal(&result, NewFilledBuffer(text, [&](IBuffer* b) { return b->Base64Decode(text, 0, -1); }));
}

QD_BUILTIN(F_BufferBase64DecodeExt) {
    PutTextAt(result, args, argc, [](IBuffer* b, const char* text, int32_t offset) { b->Base64Decode(text, offset, -1); });
}

QD_BUILTIN(F_BufferSizeof) { RValue_SetReal(&result, Buffer_SizeOf(BuiltinArgs{args, argc}.Int())); }

QD_BUILTIN(F_BufferGetAddress) {
    const IBuffer* b = Buffer_Get(BuiltinArgs{args, argc}.Int());
    // The pointer leads into the buffer's own block and adds no use, so it does not keep the
    // buffer alive. An unknown id gives a null pointer without an error.
    SetPointer(result, b ? b->Data() : nullptr);
}

QD_BUILTIN(F_BufferCompress) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, -1);
    IBuffer* b = Buffer_Get(a.Int());
    if (!b) return Error_Report("Error in buffer_compress(): Illegal Buffer Index", false);
    const int32_t offset = a.Int(), size = a.Int();
    int64_t n = 0;
    uint8_t* block = b->Compress(offset, size, &n);
    // The block now belongs to the new buffer, which frees it on deletion, so it must not be freed
    // here. Without a block the result is -1.
    RValue_SetReal(&result, WrapResult(block, n));
}

QD_BUILTIN(F_BufferDecompress) {
    RValue_SetReal(&result, -1);
    IBuffer* b = Buffer_Get(BuiltinArgs{args, argc}.Int());
    if (!b) return Error_Report("Error in buffer_compress(): Illegal Buffer Index", false);
    int64_t n = 0;
    // Only the used bytes count as the stream: a buffer of 1000 bytes with 200 written hands 200
    // to zlib. The output becomes a new fixed buffer.
    uint8_t* block = b->Decompress(&n);
    RValue_SetReal(&result, WrapResult(block, n));
}
