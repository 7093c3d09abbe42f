// A VST3 host that makes and releases components of one plug-in on threads of its own, several at
// once, as a host does that scans on one thread while the user adds instances on another: each thread
// creates a component through the plug-in's factory, initialises it, keeps it a moment, terminates and
// releases it, again and again, so that the last component of the moment often goes while another is
// being made. The plug-in binary stays loaded throughout.
//
// usage: olvarin_vst3_instances PLUGIN_BINARY
// Exit status 0 once every thread is done; a plug-in that hangs is caught by the test's time limit.

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int numThreads = 6;
constexpr int roundsPerThread = 150;
} // namespace

int main (int argc, char** argv)
{
    using namespace Steinberg;

    if (argc != 2)
    {
        std::fprintf (stderr, "usage: olvarin_vst3_instances PLUGIN_BINARY\n");
        return 2;
    }

    void* library = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
    {
        std::fprintf (stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }

    const auto moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (library, "ModuleEntry"));
    const auto moduleExit = reinterpret_cast<bool (*)()> (dlsym (library, "ModuleExit"));
    const auto getFactory = reinterpret_cast<IPluginFactory* (*)()> (dlsym (library, "GetPluginFactory"));

    if (moduleEntry == nullptr || moduleExit == nullptr || getFactory == nullptr || ! moduleEntry (library))
    {
        std::fprintf (stderr, "%s is no VST3 module\n", argv[1]);
        return 1;
    }

    IPluginFactory* factory = getFactory();
    TUID componentClass {};
    bool found = false;

    for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
    {
        PClassInfo info;

        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, "Audio Module Class") == 0)
        {
            std::memcpy (componentClass, info.cid, sizeof (TUID));
            found = true;
        }
    }

    if (! found)
    {
        std::fprintf (stderr, "%s has no audio component\n", argv[1]);
        return 1;
    }

    // Vst::IComponent's interface identifier.
    const TUID componentInterface = INLINE_UID (0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
    std::atomic<int> failures { 0 };
    std::vector<std::thread> hostThreads;

    for (int t = 0; t < numThreads; ++t)
    {
        hostThreads.emplace_back ([&, t]
        {
            std::minstd_rand random ((unsigned) t + 1);
            std::uniform_int_distribution<int> pauseMicroseconds (0, 3000);

            for (int round = 0; round < roundsPerThread; ++round)
            {
                void* made = nullptr;

                if (factory->createInstance (componentClass, componentInterface, &made) != kResultOk || made == nullptr)
                {
                    ++failures;
                    continue;
                }

                auto* component = static_cast<Vst::IComponent*> (made);
                component->initialize (nullptr);
                std::this_thread::sleep_for (std::chrono::microseconds (pauseMicroseconds (random)));
                component->terminate();
                component->release();
                std::this_thread::sleep_for (std::chrono::microseconds (pauseMicroseconds (random)));
            }
        });
    }

    for (auto& thread : hostThreads)
        thread.join();

    factory->release();
    moduleExit();

    if (failures > 0)
        std::printf ("%d components could not be made\n", failures.load());

    std::printf ("%d components made and released on %d threads\n", numThreads * roundsPerThread, numThreads);
    return failures == 0 ? 0 : 1;
}
