// The shared library's own translation unit; everything else comes whole from the
// floors' libraries.
#include "startup/app_main.h"
