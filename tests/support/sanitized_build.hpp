// Whether this test program was built with a sanitizer that reserves its
// shadow memory up front: a bound on the address space means nothing there.
// The compilers say so in different ways.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUARNO_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUARNO_SANITIZED_BUILD 1
#endif
#endif
