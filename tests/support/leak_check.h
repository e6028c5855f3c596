// Telling the leak checker of the address sanitizer what is not ours: while
// a LeaksNotChecked lives, nothing allocated on this thread is reported as a
// leak. Without the sanitizer it does nothing.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_TEST_WITH_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_TEST_WITH_ASAN 1
#endif

#ifdef VELMORA_TEST_WITH_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace vlx::test {

struct LeaksNotChecked {
#ifdef VELMORA_TEST_WITH_ASAN
    LeaksNotChecked() { __lsan_disable(); }
    ~LeaksNotChecked() { __lsan_enable(); }
#else
    LeaksNotChecked() {}   // NOLINT(modernize-use-equals-default): a scope guard is never "unused"
    ~LeaksNotChecked() {}  // NOLINT(modernize-use-equals-default)
#endif
    LeaksNotChecked(const LeaksNotChecked&) = delete;
    LeaksNotChecked& operator=(const LeaksNotChecked&) = delete;
};

}  // namespace vlx::test
