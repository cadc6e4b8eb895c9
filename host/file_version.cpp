// The executable's version ("1.0.0+1"), which the application reads as its own through this
// exported symbol (the Windows version resource carries the same text, from the same settings).

#include "yarlo_build_settings.h"

#if defined(_WIN32)
#define YARLO_EXPORTED_DATA __declspec(dllexport)
#else
#define YARLO_EXPORTED_DATA __attribute__((visibility("default"), used))
#endif

#define YARLO_TEXT_OF(value) #value
#define YARLO_TEXT(value) YARLO_TEXT_OF(value)

extern "C" YARLO_EXPORTED_DATA const char yarlo_file_version[]
    = YARLO_VERSION "+" YARLO_TEXT(YARLO_BUILD_NUMBER);
