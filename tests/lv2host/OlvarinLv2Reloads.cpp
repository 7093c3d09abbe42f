// An LV2 host that unloads the plug-in's binary whenever its last instance goes and loads it again for
// the next one, as lilv-based hosts do, in a process that loads no ALSA of its own (a host on JACK):
// each round loads the binary, makes an instance, cleans it up and unloads the binary. What a round
// leaves behind in the process's memory stays for the rest of the session: after the first rounds,
// none is kept. The program counts the blocks the C allocator holds (it stands in for malloc and its
// kin), which no allocator's caching blurs: a round that keeps even one block shows.
//
// usage: olvarin_lv2_reloads PLUGIN_BINARY PLUGIN_URI
// Exit status 0 when the rounds kept no block; 1 with the blocks kept otherwise.

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include "MapUri.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

// The blocks held: the C allocator's functions stand in for glibc's own and count what they hand out
// and take back.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace
{
std::atomic<long> blocksHeld { 0 };

void* Counted (void* block)
{
    if (block != nullptr)
        ++blocksHeld;
    return block;
}
} // namespace

extern "C" void* malloc (size_t size) { return Counted (__libc_malloc (size)); }
extern "C" void* calloc (size_t count, size_t size) { return Counted (__libc_calloc (count, size)); }
extern "C" void* memalign (size_t alignment, size_t size) { return Counted (__libc_memalign (alignment, size)); }
extern "C" void* aligned_alloc (size_t alignment, size_t size) { return Counted (__libc_memalign (alignment, size)); }

extern "C" int posix_memalign (void** result, size_t alignment, size_t size)
{
    *result = Counted (__libc_memalign (alignment, size));
    return *result != nullptr ? 0 : ENOMEM;
}

extern "C" void* realloc (void* block, size_t size)
{
    void* moved = __libc_realloc (block, size);

    if (block == nullptr && moved != nullptr)
        ++blocksHeld;
    else if (block != nullptr && size == 0)
        --blocksHeld;

    return moved;
}

extern "C" void free (void* block)
{
    if (block != nullptr)
        --blocksHeld;

    __libc_free (block);
}

namespace
{
constexpr int warmUpRounds = 3;
constexpr int rounds = 20;

constexpr auto Map = lv2host::MapUri;

} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: olvarin_lv2_reloads PLUGIN_BINARY PLUGIN_URI\n");
        return 2;
    }

    LV2_URID_Map map { nullptr, Map };
    int32_t maxBlock = 256;
    LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, Map (nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
          Map (nullptr, "http://lv2plug.in/ns/ext/atom#Int"), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
    };
    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

    long before = 0;

    for (int round = 0; round < warmUpRounds + rounds; ++round)
    {
        if (round == warmUpRounds)
            before = blocksHeld.load();

        void* library = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);

        if (library == nullptr)
        {
            std::fprintf (stderr, "cannot load %s: %s\n", argv[1], dlerror());
            return 1;
        }

        const auto descriptors = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
        const LV2_Descriptor* descriptor = nullptr;

        for (uint32_t i = 0; descriptors != nullptr && (descriptor = descriptors (i)) != nullptr; ++i)
            if (std::strcmp (descriptor->URI, argv[2]) == 0)
                break;

        if (descriptor == nullptr)
        {
            std::fprintf (stderr, "%s has no plug-in %s\n", argv[1], argv[2]);
            return 1;
        }

        LV2_Handle instance = descriptor->instantiate (descriptor, 48000.0, "/", features);

        if (instance == nullptr)
        {
            std::fprintf (stderr, "%s was not instantiated\n", argv[2]);
            return 1;
        }

        descriptor->cleanup (instance);
        dlclose (library);
    }

    // What each unloading lost: the system's ALSA configuration, which the ALSA library read afresh
    // at every load (some 65 kB in about 2000 blocks); the framework's lock, made anew (one block).
    const long kept = blocksHeld.load() - before;
    std::printf ("%ld blocks kept by %d rounds\n", kept, rounds);
    return kept <= 0 ? 0 : 1;
}
