// An LV2 host that instantiates and cleans up instances of one plug-in on threads of its own, several
// at once, as LV2 lets a host do for different instances: each thread makes an instance, keeps it a
// moment and cleans it up, again and again, so that the last instance of the moment often goes while
// another is being made. The plug-in binary stays loaded throughout.
//
// usage: olvarin_lv2_instances PLUGIN_BINARY
// Exit status 0 once every thread is done; a plug-in that hangs is caught by the test's time limit.

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include "MapUri.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int numThreads = 6;
constexpr int roundsPerThread = 150;
constexpr int32_t maxBlock = 256;

constexpr auto Map = lv2host::MapUri;
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: olvarin_lv2_instances PLUGIN_BINARY\n");
        return 2;
    }

    void* library = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
    {
        std::fprintf (stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }

    const auto descriptorOf = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
    const LV2_Descriptor* descriptor = descriptorOf != nullptr ? descriptorOf (0) : nullptr;

    if (descriptor == nullptr)
    {
        std::fprintf (stderr, "%s has no LV2 plug-in\n", argv[1]);
        return 1;
    }

    LV2_URID_Map map { nullptr, Map };
    const LV2_Feature mapFeature { LV2_URID__map, &map };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, Map (nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
          Map (nullptr, "http://lv2plug.in/ns/ext/atom#Int"), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
    };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature* const features[] = { &mapFeature, &boundedFeature, &optionsFeature, nullptr };

    std::mutex failureLock;
    int failures = 0;
    std::vector<std::thread> hostThreads;

    for (int t = 0; t < numThreads; ++t)
    {
        hostThreads.emplace_back ([&, t]
        {
            std::minstd_rand random ((unsigned) t + 1);
            std::uniform_int_distribution<int> pauseMicroseconds (0, 3000);

            for (int round = 0; round < roundsPerThread; ++round)
            {
                LV2_Handle instance = descriptor->instantiate (descriptor, 48000.0, argv[1], features);

                if (instance == nullptr)
                {
                    const std::lock_guard<std::mutex> lock (failureLock);
                    ++failures;
                    continue;
                }

                // No port connected: the plug-in is only made and deleted, as a host that scans does.
                std::this_thread::sleep_for (std::chrono::microseconds (pauseMicroseconds (random)));
                descriptor->cleanup (instance);
                std::this_thread::sleep_for (std::chrono::microseconds (pauseMicroseconds (random)));
            }
        });
    }

    for (auto& thread : hostThreads)
        thread.join();

    if (failures > 0)
        std::printf ("%d instantiations failed\n", failures);

    std::printf ("%d instances made and cleaned up on %d threads\n", numThreads * roundsPerThread, numThreads);
    return failures == 0 ? 0 : 1;
}
