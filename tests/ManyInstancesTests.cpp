// Several instances of the plug-in in one process, as hosts have them: made and deleted on threads of
// their own. Meant to run under ThreadSanitizer; elsewhere it checks that every instance still works.

#include "TempHome.h"
#include "TestHost.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// An LV2 host may instantiate and clean up instances of one plug-in on threads of its own, several at
// once: the plug-in's LV2 wrapper makes each instance with the framework's initialiser (counting the
// instances that need the framework, setting it up for the first and tearing it down after the last)
// and the processor, and deletes both in the host's cleanup call. (The built LV2 plug-ins go through
// the same in tests/lv2host, where a hang or a crash shows; here ThreadSanitizer sees the count.)
TEST (ManyInstances, InstantiatedAndCleanedUpOnThreadsOfTheirOwnAsTheLv2WrapperDoes)
{
    testhome::TempHome home;

    struct Lv2Instance
    {
        juce::ScopedJuceInitialiser_GUI framework;
        testhost::Host host;
    };

    std::vector<std::thread> hostThreads;
    std::atomic<int> stateless { 0 };

    for (int t = 0; t < 4; ++t)
        hostThreads.emplace_back ([&]
        {
            for (int round = 0; round < 8; ++round)
            {
                auto instance = std::make_unique<Lv2Instance>();

                for (int block = 0; block < 4; ++block)
                    instance->host.Process (256);

                juce::MemoryBlock state;
                instance->host.processor->getStateInformation (state);

                if (state.isEmpty())
                    ++stateless;

                instance.reset();
            }
        });

    for (auto& thread : hostThreads)
        thread.join();

    // The framework is still there for this test program, which holds it for its whole run.
    EXPECT_NE (juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (stateless.load(), 0);
}
} // namespace
