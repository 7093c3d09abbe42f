// An LV2 host that unloads the plug-in's binary whenever its last instance goes and loads it again for
// the next one, as lilv-based hosts do, in a process that loads no ALSA of its own (a host on JACK):
// each round loads the binary, makes an instance, cleans it up and unloads the binary. What a round
// leaves behind in the process's memory stays for the rest of the session, so it is bounded.
//
// usage: olvarin_lv2_reloads PLUGIN_BINARY PLUGIN_URI
// Exit status 0 when the rounds kept no more than the bound; 1 with the bytes kept per round otherwise.

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace
{
constexpr int warmUpRounds = 3;
constexpr int rounds = 20;
// The plug-in's own framework keeps a little at each load (a lock it never frees, about 40 bytes); the
// system's ALSA configuration read afresh at each load was some 65 kB.
constexpr long boundPerRound = 4096;

std::map<std::string, LV2_URID> urids;

LV2_URID Map (LV2_URID_Map_Handle, const char* uri)
{
    const auto found = urids.find (uri);

    if (found != urids.end())
        return found->second;

    const auto id = (LV2_URID) urids.size() + 1;
    urids.emplace (uri, id);
    return id;
}

long HeapInUse()
{
    const auto info = mallinfo2();
    return (long) (info.uordblks + info.hblkhd);
}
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
            before = HeapInUse();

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

    const long perRound = (HeapInUse() - before) / rounds;
    std::printf ("%ld bytes kept per round (bound %ld)\n", perRound, boundPerRound);
    return perRound < boundPerRound ? 0 : 1;
}
