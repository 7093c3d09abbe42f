#include "RealtimeGuard.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define OLVARIN_COUNT_REALTIME 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define OLVARIN_COUNT_REALTIME 0
 #endif
#endif
#ifndef OLVARIN_COUNT_REALTIME
 #define OLVARIN_COUNT_REALTIME 1
#endif

namespace
{
thread_local bool armed = false;
thread_local realtime::Counts counts;
} // namespace

namespace realtime
{
bool Available() { return OLVARIN_COUNT_REALTIME != 0; }

Guard::Guard() : start (counts) { armed = true; }
Guard::~Guard() { armed = false; }

Counts Guard::Get() const { return { counts.allocations - start.allocations, counts.locks - start.locks }; }
} // namespace realtime

#if OLVARIN_COUNT_REALTIME
// The C allocator itself is counted, so that what the framework allocates with malloc (a MidiMessage's
// bytes, a growing buffer) is seen as well as new; new goes through malloc and is counted there.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);

namespace
{
void CountAllocation()
{
    if (armed)
        ++counts.allocations;
}
} // namespace

extern "C" void* malloc (std::size_t size)
{
    CountAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    CountAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size)
{
    CountAllocation();
    return __libc_realloc (p, size);
}

extern "C" void* memalign (std::size_t alignment, std::size_t size)
{
    CountAllocation();
    return __libc_memalign (alignment, size);
}

extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    CountAllocation();
    return __libc_memalign (alignment, size);
}

extern "C" int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    CountAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : ENOMEM;
}

void* operator new (std::size_t size)
{
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using LockFn = int (*) (pthread_mutex_t*);
    static const auto real = reinterpret_cast<LockFn> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

    if (armed)
        ++counts.locks;

    return real (mutex);
}
#endif
