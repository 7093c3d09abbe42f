#include "engine/MidiOutTarget.h"

#include <algorithm>
#include <vector>

namespace
{
// Text pasted from a program that writes a broken encoding can hold code points that are no
// characters: a lone surrogate, or a number past U+10FFFF. A stored state would keep them as character
// references that no reader takes, and refuse the whole patch with them; each becomes U+FFFD.
juce::String WithCharactersOnly (const juce::String& text)
{
    const auto isCharacter = [] (juce::juce_wchar c)
    {
        const auto code = (juce::uint32) c;
        return code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    };
    std::vector<juce::juce_wchar> characters;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        characters.push_back (isCharacter (c) ? c : (juce::juce_wchar) 0xfffd);
    }

    characters.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (characters.data()));
}
} // namespace

MidiOutTarget::MidiOutTarget()
{
    // The audio thread always finds a template, if only an empty one.
    Publish (std::make_unique<const SysExTemplate>());
}

MidiOutTarget::~MidiOutTarget() = default;

//==============================================================================
bool MidiOutTarget::ParseSysExTemplate (const juce::String& text)
{
    // Built aside, so the audio thread keeps reading the previous template until the new one is whole.
    auto fresh = std::make_unique<const SysExTemplate> (text);
    const bool sendable = fresh->IsSendable();
    Publish (std::move (fresh));
    return sendable;
}

void MidiOutTarget::Publish (std::unique_ptr<const SysExTemplate> fresh)
{
    const juce::SpinLock::ScopedLockType lock (messageSideLock);

    publishedTemplate.store (fresh.get(), std::memory_order_seq_cst);

    if (currentTemplate != nullptr)
        retiredTemplates.push_back (std::move (currentTemplate));

    currentTemplate = std::move (fresh);
    FreeUnreadTemplates();
}

void MidiOutTarget::FreeUnreadTemplates()
{
    // A retired template the audio thread still announces stays until a later replacement; every other
    // one can no longer be reached, since the reader re-checks the published pointer after announcing.
    const auto* inUse = templateInUse.load (std::memory_order_seq_cst);
    retiredTemplates.erase (std::remove_if (retiredTemplates.begin(), retiredTemplates.end(),
                                            [inUse] (const auto& t) { return t.get() != inUse; }),
                            retiredTemplates.end());
}

bool MidiOutTarget::IsSysExValid() const
{
    const juce::SpinLock::ScopedLockType lock (messageSideLock);
    return currentTemplate->IsSendable();
}

juce::String MidiOutTarget::GetSysExText() const
{
    const juce::SpinLock::ScopedLockType lock (messageSideLock);
    return currentTemplate->GetText();
}

juce::StringArray MidiOutTarget::GetSysExTokens() const
{
    const juce::SpinLock::ScopedLockType lock (messageSideLock);
    return currentTemplate->GetTokens();
}

MidiOutTarget::TemplateReader::TemplateReader (MidiOutTarget& owner) noexcept
    : target (owner), held (owner.publishedTemplate.load (std::memory_order_seq_cst))
{
    // Announce, then confirm the announcement was not overtaken by a new publication. The loop repeats
    // only when the interface replaced the template in that instant.
    for (;;)
    {
        target.templateInUse.store (held, std::memory_order_seq_cst);
        const auto* published = target.publishedTemplate.load (std::memory_order_seq_cst);

        if (published == held)
            break;

        held = published;
    }
}

MidiOutTarget::TemplateReader::~TemplateReader() noexcept
{
    target.templateInUse.store (nullptr, std::memory_order_seq_cst);
}

//==============================================================================
void MidiOutTarget::SetCcMsb (int number)
{
    ccMsb.store (number, std::memory_order_relaxed);
    ccLsb.store (-1, std::memory_order_relaxed);
    lsbValue.store (0, std::memory_order_relaxed);
    lastSentLsb.store (0, std::memory_order_relaxed);
}

void MidiOutTarget::SetCcLsb (int number)
{
    const int lsb = number < 0 ? -1 : number;

    if (lsb >= 0 && ! HasCcLsb())
    {
        SetRangeMin (0);
        SetRangeMax (maxValue);
    }

    lsbValue.store (0, std::memory_order_relaxed);
    lastSentLsb.store (0, std::memory_order_relaxed);
    ccLsb.store (lsb, std::memory_order_relaxed);
}

void MidiOutTarget::SetRangeMin (int value)
{
    rangeMin.store (juce::jlimit (0, maxValue, value), std::memory_order_relaxed);
}

void MidiOutTarget::SetRangeMax (int value)
{
    const int clamped = juce::jlimit (0, maxValue, value);
    rangeMax.store (clamped, std::memory_order_relaxed);
    is14Bit.store (clamped > 127, std::memory_order_relaxed);
}

void MidiOutTarget::SetName (const juce::String& newName)
{
    auto wellFormed = WithCharactersOnly (newName);
    const juce::SpinLock::ScopedLockType lock (messageSideLock);
    name = std::move (wellFormed);
}

juce::String MidiOutTarget::GetName() const
{
    const juce::SpinLock::ScopedLockType lock (messageSideLock);
    return name;
}

//==============================================================================
bool MidiOutTarget::HasChanged() const noexcept
{
    const int type = GetEventType();

    if (type == eventRpn || type == eventNrpn)
        return value14.load (std::memory_order_relaxed) != lastSent14.load (std::memory_order_relaxed);

    return lsbValue.load (std::memory_order_relaxed) != lastSentLsb.load (std::memory_order_relaxed)
        || msbValue.load (std::memory_order_relaxed) != lastSentMsb.load (std::memory_order_relaxed);
}

int MidiOutTarget::MarkMsbSent() noexcept
{
    const int v = msbValue.load (std::memory_order_relaxed);
    lastSentMsb.store (v, std::memory_order_relaxed);
    return v;
}

int MidiOutTarget::MarkLsbSent() noexcept
{
    const int v = lsbValue.load (std::memory_order_relaxed);
    lastSentLsb.store (v, std::memory_order_relaxed);
    return v;
}

int MidiOutTarget::MarkValue14Sent() noexcept
{
    const int v = value14.load (std::memory_order_relaxed);
    lastSent14.store (v, std::memory_order_relaxed);
    return v;
}
