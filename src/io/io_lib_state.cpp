#include "io/io_lib_state.h"

#include "io/buffer.h"
#include "io/buffer_async.h"
#include "io/file_builtins.h"
#include "io/file_system_builtins.h"
#include "io/ini_builtins.h"
#include "io/http_requests.h"
#include "io/net_socket.h"
#include "io/steam.h"
#include "runner/async_queue.h"

void FileIO_ResetState() {
    // Sockets first: their deliveries post events and make buffers.
    Network_ResetState();
    // Transfers stop and their workers end before their records go.
    Http_ResetState();
    // Steam's holders name request records and post events.
    Steam_ResetState();
    // Requests first: their cleanups and pending loads still name buffers.
    AsyncQueue_Clear();
    BufferAsync_ResetState();
    Buffer_DeleteAll();
    File_ResetState();
    FileSystem_ResetState();
    IniBuiltins_ResetState();
}
