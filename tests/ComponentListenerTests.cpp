#include <gtest/gtest.h>

#include "ui/frame/ComponentParamBroadcaster.h"

#include <functional>
#include <memory>

namespace
{
// Records every message it hears into a log shared by all listeners of a test, so that the
// order of delivery across listeners is visible.
class RecordingListener : public ComponentParamChangedListener
{
public:
    RecordingListener (juce::String nameToUse, juce::StringArray& sharedLog)
        : name (std::move (nameToUse)), log (sharedLog) {}

    void ComponentParamChanged (juce::Component* source, int index, float value) override
    {
        Record ("changed", source, index, juce::String (value));
    }

    void ComponentParamGestureBegin (juce::Component* source, int index) override
    {
        Record ("begin", source, index, {});
    }

    void ComponentParamGestureEnd (juce::Component* source, int index) override
    {
        Record ("end", source, index, {});
    }

    void ComponentTextParamChanged (juce::Component* source, int id, juce::String text) override
    {
        const juce::String received (text);
        text << "-changed by " << name;  // must not reach any other listener
        Record ("text", source, id, received);
    }

    // Runs after the message is recorded, inside the delivery; it may delete this listener.
    std::function<void()> onMessage;
    juce::Component* lastSource = nullptr;
    int messagesHeard = 0;

private:
    void Record (const char* kind, juce::Component* source, int index, const juce::String& payload)
    {
        lastSource = source;
        ++messagesHeard;
        log.add (name + ":" + kind + ":" + juce::String (index) + ":" + payload);

        // A copy, so that the callback survives this listener deleting itself.
        if (const auto callback = onMessage)
            callback();
    }

    const juce::String name;
    juce::StringArray& log;
};

struct Sender : juce::Component
{
    ComponentParamBroadcaster broadcaster;
};

class ComponentListenerTest : public ::testing::Test
{
protected:
    juce::StringArray log;
    Sender sender;
    RecordingListener a { "A", log }, b { "B", log }, c { "C", log };
};
} // namespace

TEST_F (ComponentListenerTest, NullAndDuplicateRegistrationsAreIgnored)
{
    sender.broadcaster.AddListener (nullptr);
    sender.broadcaster.AddListener (&a);
    sender.broadcaster.AddListener (&a);
    sender.broadcaster.AddListener (nullptr);

    EXPECT_EQ (sender.broadcaster.GetNumListeners(), 1);

    sender.broadcaster.SendGestureBegin (&sender, 2);
    EXPECT_EQ (log, juce::StringArray ({ "A:begin:2:" }));
}

TEST_F (ComponentListenerTest, EveryMessageKindReachesTheLastRegisteredListenerFirst)
{
    sender.broadcaster.AddListener (&a);
    sender.broadcaster.AddListener (&b);
    sender.broadcaster.AddListener (&c);

    sender.broadcaster.SendParamChanged (&sender, 3, 0.25f);
    sender.broadcaster.SendGestureBegin (&sender, 4);
    sender.broadcaster.SendGestureEnd (&sender, 5);
    sender.broadcaster.SendTextParamChanged (&sender, 1000, "ShowOscilloscope");

    EXPECT_EQ (log, juce::StringArray ({ "C:changed:3:0.25", "B:changed:3:0.25", "A:changed:3:0.25",
                                         "C:begin:4:", "B:begin:4:", "A:begin:4:",
                                         "C:end:5:", "B:end:5:", "A:end:5:",
                                         "C:text:1000:ShowOscilloscope", "B:text:1000:ShowOscilloscope",
                                         "A:text:1000:ShowOscilloscope" }));
    EXPECT_EQ (a.lastSource, &sender);
}

TEST_F (ComponentListenerTest, EachListenerReceivesItsOwnCopyOfTheText)
{
    // Every listener appends to the text it receives; the next one must still see the original.
    sender.broadcaster.AddListener (&a);
    sender.broadcaster.AddListener (&b);

    juce::String text ("LoadVX8");
    sender.broadcaster.SendTextParamChanged (&sender, 0, text);

    EXPECT_EQ (log, juce::StringArray ({ "B:text:0:LoadVX8", "A:text:0:LoadVX8" }));
    EXPECT_EQ (text, "LoadVX8");
}

TEST_F (ComponentListenerTest, ListenerAddedDuringDeliveryHearsOnlyLaterMessages)
{
    sender.broadcaster.AddListener (&a);
    sender.broadcaster.AddListener (&b);
    b.onMessage = [this] { sender.broadcaster.AddListener (&c); };

    sender.broadcaster.SendParamChanged (&sender, 0, 1.0f);
    EXPECT_EQ (log, juce::StringArray ({ "B:changed:0:1", "A:changed:0:1" }));

    log.clear();
    b.onMessage = nullptr;
    sender.broadcaster.SendGestureEnd (&sender, 1);
    EXPECT_EQ (log, juce::StringArray ({ "C:end:1:", "B:end:1:", "A:end:1:" }));
}

TEST_F (ComponentListenerTest, SenderWithoutListenersSendsNothing)
{
    sender.broadcaster.SendParamChanged (&sender, 0, 0.5f);
    sender.broadcaster.SendTextParamChanged (&sender, 0, "Close");
    EXPECT_TRUE (log.isEmpty());
}

TEST_F (ComponentListenerTest, ListenerRemovingItselfDuringDeliveryLeavesTheOthersServedOnce)
{
    // Removal by the first listener called (C), one in the middle (B) and the last one called (A).
    RecordingListener* const listeners[] = { &a, &b, &c };

    for (auto* remover : listeners)
    {
        Sender localSender;
        log.clear();

        for (auto* l : listeners)
        {
            localSender.broadcaster.AddListener (l);
            l->onMessage = nullptr;
            l->messagesHeard = 0;
        }

        remover->onMessage = [&localSender, remover] { localSender.broadcaster.RemoveListener (remover); };

        localSender.broadcaster.SendParamChanged (&localSender, 7, 0.5f);
        EXPECT_EQ (log, juce::StringArray ({ "C:changed:7:0.5", "B:changed:7:0.5", "A:changed:7:0.5" }));
        ASSERT_EQ (localSender.broadcaster.GetNumListeners(), 2);

        // The one that left hears nothing more; the others still hear everything.
        log.clear();
        localSender.broadcaster.SendGestureBegin (&localSender, 1);
        EXPECT_EQ (log.size(), 2);
        for (auto* l : listeners)
            EXPECT_EQ (l->messagesHeard, l == remover ? 1 : 2);
    }
}

TEST_F (ComponentListenerTest, ListenerDeletingItselfDuringDeliveryIsNotTouchedAgain)
{
    auto selfDeleting = std::make_unique<RecordingListener> ("D", log);
    auto* raw = selfDeleting.get();

    sender.broadcaster.AddListener (&a);
    sender.broadcaster.AddListener (raw);
    sender.broadcaster.AddListener (&b);

    raw->onMessage = [this, &selfDeleting, raw]
    {
        sender.broadcaster.RemoveListener (raw);
        selfDeleting.reset();
    };

    sender.broadcaster.SendTextParamChanged (&sender, 0, "UnloadVX8");

    EXPECT_EQ (selfDeleting, nullptr);
    EXPECT_EQ (log, juce::StringArray ({ "B:text:0:UnloadVX8", "D:text:0:UnloadVX8", "A:text:0:UnloadVX8" }));
}

TEST_F (ComponentListenerTest, ListenerDeletingTheSenderStopsTheDelivery)
{
    // The editor deletes an overlay while the overlay is still delivering its "Close"; nothing of the
    // deleted sender may be touched afterwards, so later listeners are not called.
    auto overlay = std::make_unique<Sender>();
    overlay->broadcaster.AddListener (&a);
    overlay->broadcaster.AddListener (&b);
    b.onMessage = [&overlay] { overlay.reset(); };

    overlay->broadcaster.SendTextParamChanged (overlay.get(), 0, "Close");

    EXPECT_EQ (overlay, nullptr);
    EXPECT_EQ (log, juce::StringArray ({ "B:text:0:Close" }));
}
