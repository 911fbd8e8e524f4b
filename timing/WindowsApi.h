#pragma once

// <windows.h> for this project's Windows sources: lean, without the min and
// max macros, and without winnt.h's ReadTimeStampCounter macro, which would
// rename the timing platform's operation of that name.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#undef ReadTimeStampCounter
