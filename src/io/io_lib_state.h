// The file layer's state as a whole: one reset for every unit of it. (Not the key and mouse state of
// input, whose reset is IO_ResetState.)
#pragma once

// The sockets and servers closed, the asynchronous requests, the pending buffer saves and loads and the buffer table emptied, as a
// process that has made no buffer has it.
void FileIO_ResetState();
