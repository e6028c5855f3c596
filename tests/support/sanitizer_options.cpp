// Built into every test program. Under the address sanitizer, the leaks the
// font library keeps for the life of the process (it is never told to close)
// are not ours to mend; every other leak fails the test it shows in.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_WITH_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_WITH_ASAN 1
#endif

#ifdef VELMORA_WITH_ASAN
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
