#pragma once

// The one listener the tests hang on a panel, a menu, an editor page or the main panel to hear what it
// reports through ComponentParamChangedListener: every message kept in order, with its source, and
// the views of them the tests compare (all of them, without their source, only the text commands).
// Called on the message thread, where components report.

#include "ui/frame/ComponentParamChangedListener.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

namespace paramtest
{
// One message as the component sent it.
struct Message
{
    enum Kind { changed, gestureBegin, gestureEnd, textCommand };

    Kind kind;
    juce::Component* source;
    int index;
    float value;
    juce::String text;

    bool operator== (const Message& other) const
    {
        return kind == other.kind && source == other.source && index == other.index && value == other.value
            && text == other.text;
    }
};

inline const char* NameOf (Message::Kind kind)
{
    static const char* const kinds[] = { "changed", "begin", "end", "text" };
    return kinds[kind];
}

inline std::ostream& operator<< (std::ostream& out, const Message& m)
{
    return out << NameOf (m.kind) << "(" << m.index << ", " << m.value << ", \"" << m.text << "\")";
}

inline Message Changed (juce::Component* source, int index, float value) { return { Message::changed, source, index, value, {} }; }
inline Message Begin (juce::Component* source, int index) { return { Message::gestureBegin, source, index, 0.0f, {} }; }
inline Message End (juce::Component* source, int index) { return { Message::gestureEnd, source, index, 0.0f, {} }; }
inline Message Text (juce::Component* source, int id, const juce::String& text) { return { Message::textCommand, source, id, 0.0f, text }; }

// A message without its source and text: for tests that have the recorder check each source as it
// arrives (Recorder::expectedSource) and compare kinds, indices and values.
struct Report
{
    using Kind = Message::Kind;
    static constexpr Kind changed = Message::changed, gestureBegin = Message::gestureBegin,
                          gestureEnd = Message::gestureEnd, textCommand = Message::textCommand;

    Kind kind;
    int index;
    float value;

    bool operator== (const Report& other) const
    {
        return kind == other.kind && index == other.index && value == other.value;
    }
};

inline std::ostream& operator<< (std::ostream& out, const Report& r)
{
    return out << NameOf (r.kind) << "(" << r.index << ", " << r.value << ")";
}

inline Report Changed (int index, float value) { return { Report::changed, index, value }; }
inline Report Begin (int index) { return { Report::gestureBegin, index, 0.0f }; }
inline Report End (int index) { return { Report::gestureEnd, index, 0.0f }; }

class Recorder : public ComponentParamChangedListener
{
public:
    void ComponentParamChanged (juce::Component* source, int index, float value) override
    {
        Record (Changed (source, index, value));
    }

    void ComponentParamGestureBegin (juce::Component* source, int index) override
    {
        Record (Begin (source, index));
    }

    void ComponentParamGestureEnd (juce::Component* source, int index) override
    {
        Record (End (source, index));
    }

    void ComponentTextParamChanged (juce::Component* source, int id, juce::String text) override
    {
        Record (Text (source, id, text));
    }

    // Everything heard since the last Take, forgetting it.
    std::vector<Message> Take()
    {
        auto taken = std::move (messages);
        messages.clear();
        return taken;
    }

    // The same without the sources and texts.
    std::vector<Report> TakeReports() { return WithoutSources (Take()); }

    // The messages of one kind heard, in order.
    std::vector<Message> OfKind (Message::Kind kind) const
    {
        std::vector<Message> found;
        for (const auto& m : messages)
            if (m.kind == kind)
                found.push_back (m);
        return found;
    }

    // The value changes heard, without their sources (the gestures and texts left out).
    std::vector<Report> Changes() const { return WithoutSources (OfKind (Message::changed)); }

    // The text commands heard (the numeric messages left out).
    std::vector<Message> TextMessages() const { return OfKind (Message::textCommand); }

    juce::StringArray Texts() const
    {
        juce::StringArray texts;
        for (const auto& m : TextMessages())
            texts.add (m.text);
        return texts;
    }

    // Everything heard, in order.
    std::vector<Message> messages;

    // When set, every message must come from this component.
    juce::Component* expectedSource = nullptr;

    // Kinds of message the component must never send: each one heard fails the test.
    std::vector<Message::Kind> refusedKinds;

    // Runs after a message is recorded, inside the delivery; it may replace or clear itself.
    std::function<void (const Message&)> onMessage;

private:
    static std::vector<Report> WithoutSources (const std::vector<Message>& from)
    {
        std::vector<Report> reports;
        for (const auto& m : from)
            reports.push_back ({ m.kind, m.index, m.value });
        return reports;
    }

    void Record (const Message& message)
    {
        if (expectedSource != nullptr)
        {
            EXPECT_EQ (message.source, expectedSource);
        }

        if (std::find (refusedKinds.begin(), refusedKinds.end(), message.kind) != refusedKinds.end())
            ADD_FAILURE() << "the component sent a message it never sends: " << message;

        messages.push_back (message);

        // A copy, so that the callback survives clearing or replacing itself.
        if (const auto callback = onMessage)
            callback (message);
    }
};
} // namespace paramtest
