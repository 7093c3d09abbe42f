#pragma once

// The bytes the process holds from the C allocator (every arena, large blocks included), for tests that
// repeat what a user does many times in one session and bound what each turn keeps. Under the
// sanitizers, which own the allocator, the count is not available. Any thread; the count covers all.

#include <malloc.h>

namespace heapinuse
{
inline bool Available()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return false;
 #else
    return true;
 #endif
#else
    return true;
#endif
}

inline long Bytes()
{
    const auto info = mallinfo2();
    return (long) (info.uordblks + info.hblkhd);
}
} // namespace heapinuse
