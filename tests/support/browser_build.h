#pragma once
// The tests that the browser build cannot run skip there, each with its reason: node's
// file system, as the runtime reaches it, has no child processes, FIFOs, devices or
// files past 4 GiB (and neither has the browser's), takes the host's local time
// whatever TZ says, gives back no modification times that a test sets, and has no
// directory entries to read straight from the kernel.

#include <gtest/gtest.h>

// At the top of such a test: skips it in the browser build, saying why.
#ifdef __EMSCRIPTEN__
#define SKIP_WHERE_THE_BROWSER_BUILD_CANNOT(reason) GTEST_SKIP() << (reason)
#else
#define SKIP_WHERE_THE_BROWSER_BUILD_CANNOT(reason) static_cast<void>(reason)
#endif
