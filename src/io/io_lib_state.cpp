#include "io/io_lib_state.h"

#include "io/buffer.h"

void FileIO_ResetState() { Buffer_DeleteAll(); }
