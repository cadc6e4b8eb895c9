// The shared library's own translation unit; everything else comes whole from yarlo_core.
#include "startup/app_main.h"
