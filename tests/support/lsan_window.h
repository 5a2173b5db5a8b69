// The software GL driver keeps a few small blocks for a mapped window whose allocation stacks cannot be
// unwound (no frame pointers), so no suppression can name them: a test leaves what it allocates while a
// window is shown out of the leak check, between QD_LSAN_DISABLE() and QD_LSAN_ENABLE().
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define QD_LSAN_DISABLE() __lsan_disable()
#define QD_LSAN_ENABLE() __lsan_enable()
#else
#define QD_LSAN_DISABLE() ((void)0)
#define QD_LSAN_ENABLE() ((void)0)
#endif
