#include "engine/MidiOutManager.h"

#include "engine/MessageThreadCall.h"

#include <cmath>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace
{
// A message is added only while the buffer stays within the storage its owner reserved (at least
// MidiOutManager::midiBufferReserveBytes), so the audio thread never makes a buffer grow. A MidiBuffer
// keeps a time stamp and a size in front of each message.
constexpr int midiBufferHeaderBytes = (int) (sizeof (juce::int32) + sizeof (juce::uint16));

bool Fits (const OrderedMidiBuffer& buffer, int numMessages, int numBytes) noexcept
{
    return buffer.Get().data.size() + numMessages * (midiBufferHeaderBytes + numBytes) <= MidiOutManager::midiBufferReserveBytes;
}

constexpr int controlChangeStatus = 0xb0;
constexpr int ccDataEntryMsb = 6, ccDataEntryLsb = 38;
constexpr int ccNrpnLsb = 98, ccNrpnMsb = 99, ccRpnLsb = 100, ccRpnMsb = 101;

juce::uint8 SevenBits (int value) noexcept { return (juce::uint8) (value & 0x7f); }

// The ALSA library reads the system's ALSA configuration at the first look at the MIDI devices and
// keeps it while it stays loaded, freeing it at no unloading. In a host that uses no ALSA of its own
// (one on JACK), the library went with this plug-in's binary whenever the host unloaded it (its last
// instance removed, a rescan) and read the configuration afresh at the next load: some 65 kB lost
// each time. It now stays loaded for the life of the process, as in a host that uses ALSA itself.
void KeepAlsaLoaded()
{
   #if JUCE_LINUX
    static const bool kept = dlopen ("libasound.so.2", RTLD_NOW | RTLD_NODELETE) != nullptr;
    juce::ignoreUnused (kept);
   #endif
}
} // namespace

//==============================================================================
MidiOutManager::MidiOutManager (double initialSampleRate)
    : sampleRate (initialSampleRate)
{
    for (auto& entry : targets)
        entry.target = std::make_unique<MidiOutTarget>();

    deviceBuffer.Reserve ((size_t) midiBufferReserveBytes);
    UpdateSamplesPerMessage();
}

MidiOutManager::~MidiOutManager()
{
    // Waits for a posted call that is running on the message thread; any still queued then does nothing.
    lifetime.End();

    ClearSelection();
}

//==============================================================================
void MidiOutManager::RefreshDeviceNamesOnce()
{
    if (deviceNamesRead.load (std::memory_order_acquire))
        return;

    if (MessageThreadCall::MayRunHere())
    {
        ReadDeviceNamesOnce();
        return;
    }

    // Asked once: a later call while the list is still on its way does not wait again.
    if (deviceNamesRequested.exchange (true))
        return;

    MessageThreadCall::RunWithin (lifetime.Guard ([this] { ReadDeviceNamesOnce(); }), deviceNamesWaitMs);
}

juce::StringArray MidiOutManager::GetDeviceNames()
{
    RefreshDeviceNamesOnce();
    const std::lock_guard<std::mutex> lock (namesLock);
    return deviceNames;
}

void MidiOutManager::ReadDeviceNamesOnce()
{
    if (const auto resolution = ReadDeviceNames())
        ResolvePendingName (resolution->name, resolution->names, resolution->generation);
}

std::optional<MidiOutManager::PendingResolution> MidiOutManager::ReadDeviceNames()
{
    const std::lock_guard<std::mutex> reading (readLock);

    if (deviceNamesRead.load (std::memory_order_acquire))
        return std::nullopt;

    KeepAlsaLoaded();
    const auto infos = juce::MidiOutput::getAvailableDevices();
    juce::StringArray names;

    for (const auto& info : infos)
        names.add (info.name);

    // The stored name waiting for the list is taken in the same step as the list is published, so a
    // name stored from now on finds the list instead of waiting.
    std::optional<juce::String> pending;
    juce::uint32 generation = 0;

    {
        const std::lock_guard<std::mutex> lock (namesLock);
        deviceInfos = infos;
        deviceNames = names;
        deviceNamesRead.store (true, std::memory_order_release);
        pending.swap (pendingName);
        generation = selectionGeneration.load();
    }

    return pending.has_value() ? std::optional<PendingResolution> ({ *pending, names, generation }) : std::nullopt;
}

int MidiOutManager::NumDeviceNames() const
{
    const std::lock_guard<std::mutex> lock (namesLock);
    return deviceNames.size();
}

void MidiOutManager::ForgetPendingName()
{
    const std::lock_guard<std::mutex> lock (namesLock);
    pendingName.reset();
}

void MidiOutManager::ClearSelection()
{
    ForgetPendingName();
    const std::lock_guard<std::mutex> lock (selectionLock);
    ClearSelectionLocked();
}

void MidiOutManager::ClearSelectionLocked()
{
    selectionGeneration.fetch_add (1);
    deviceIndex.store (-1, std::memory_order_relaxed);
    sendToHost.store (false, std::memory_order_relaxed);
    sender.Close();
}

void MidiOutManager::SelectDevice (int index)
{
    ForgetPendingName();
    SelectIndex (index);
}

void MidiOutManager::SelectHost()
{
    ForgetPendingName();
    SelectIndex (hostChoice);
}

void MidiOutManager::SelectIndex (int index, std::optional<juce::uint32> generation)
{
    const int numNames = NumDeviceNames();
    const std::lock_guard<std::mutex> lock (selectionLock);

    if (generation.has_value() && *generation != selectionGeneration.load())
        return;

    ClearSelectionLocked();

    if (index == hostChoice)
        index = numNames;

    if (index >= 0 && index < numNames)
    {
        deviceIndex.store (index, std::memory_order_relaxed);
        const auto opening = selectionGeneration.load();

        // Off the message thread the device opens later; the audio thread sends only once it is open.
        if (MessageThreadCall::MayRunHere())
            OpenSelectedDevice (opening);
        else
            MessageThreadCall::Post (lifetime.Guard ([this, opening]
                                                     {
                                                         const std::lock_guard<std::mutex> posted (selectionLock);
                                                         OpenSelectedDevice (opening);
                                                     }));
    }
    else if (index == numNames)
    {
        sendToHost.store (true, std::memory_order_relaxed);
    }
}

void MidiOutManager::SelectDeviceNamed (const juce::String& name, UnknownName unknownName)
{
    RefreshDeviceNamesOnce();

    // The host first: while the name waits, and for good when no device has it.
    if (unknownName == UnknownName::selectsHost)
        SelectHost();
    else
        ForgetPendingName();

    juce::StringArray names;
    juce::uint32 generation = 0;

    {
        const std::lock_guard<std::mutex> lock (namesLock);

        if (! deviceNamesRead.load (std::memory_order_acquire))
        {
            pendingName = name;
            return;
        }

        names = deviceNames;
        generation = selectionGeneration.load();
    }

    ResolvePendingName (name, names, generation);
}

void MidiOutManager::ResolvePendingName (const juce::String& name, const juce::StringArray& names, juce::uint32 generation)
{
    // A name no device has leaves what was in effect when it was stored (the host, where its rule says
    // so): nothing has been selected since, or the generation would have moved on.
    const int index = IndexOfStoredDevice (name, names);

    if (index >= 0)
        SelectIndex (index, generation);
}

int MidiOutManager::IndexOfStoredDevice (const juce::String& name, const juce::StringArray& names)
{
    // An empty stored name is a patch that chose no device; a port published without a name (ALSA allows
    // one) must not take it.
    return name.isEmpty() ? -1 : names.indexOf (name);
}

// Called with selectionLock held.
void MidiOutManager::SelectDeviceSinkForTests (MidiDeviceSender::Sink sink)
{
    ForgetPendingName();
    const std::lock_guard<std::mutex> lock (selectionLock);
    ClearSelectionLocked();
    deviceIndex.store (0, std::memory_order_relaxed);
    sender.OpenSinkForTests (std::move (sink));
}

void MidiOutManager::OpenSelectedDevice (juce::uint32 generation)
{
    if (generation != selectionGeneration.load())
        return;

    const int index = deviceIndex.load (std::memory_order_relaxed);
    juce::String identifier;

    {
        const std::lock_guard<std::mutex> lock (namesLock);

        if (! juce::isPositiveAndBelow (index, deviceInfos.size()))
            return;

        identifier = deviceInfos.getReference (index).identifier;
    }

    KeepAlsaLoaded();
    auto output = juce::MidiOutput::openDevice (identifier);

    // A device that cannot be opened leaves the output silent.
    if (output == nullptr)
    {
        deviceIndex.store (-1, std::memory_order_relaxed);
        return;
    }

    sender.Open (std::move (output));
}

int MidiOutManager::GetDeviceIndex() const
{
    return sendToHost.load (std::memory_order_relaxed) ? NumDeviceNames() : deviceIndex.load (std::memory_order_relaxed);
}

juce::String MidiOutManager::GetDeviceName() const
{
    {
        const std::lock_guard<std::mutex> lock (namesLock);

        if (pendingName.has_value())
            return *pendingName;
    }

    if (sendToHost.load (std::memory_order_relaxed))
        return hostDeviceName;

    if (IsAudioCvMode())
        return {};

    const int index = deviceIndex.load (std::memory_order_relaxed);
    const std::lock_guard<std::mutex> lock (namesLock);
    return deviceNames[index];
}

//==============================================================================
void MidiOutManager::SetOutMode (int mode)
{
    if (mode == outAudioCv)
        ClearSelection();

    outMode.store (mode, std::memory_order_relaxed);

    if (mode == outController || mode == outSysEx)
        SetEventType (eventTypeFromOutMode, 0);
}

void MidiOutManager::SetEventType (int type, int target)
{
    if (type != eventTypeFromOutMode)
    {
        if (auto* t = GetTarget (target))
            t->SetEventType (type);

        return;
    }

    const int mode = GetOutMode();

    if (mode != outController && mode != outSysEx)
        return;

    for (auto& entry : targets)
        entry.target->SetEventType (mode == outController ? MidiOutTarget::eventController : MidiOutTarget::eventSysEx);
}

void MidiOutManager::SetChannel (int newChannel)
{
    channel.store (juce::jlimit (1, 16, newChannel), std::memory_order_relaxed);
}

void MidiOutManager::SetMsgRate (int rate)
{
    msgRate.store (rate <= 0 ? GetDefaultMsgRate() : juce::jlimit (minMsgRate, maxMsgRate, rate), std::memory_order_relaxed);
    UpdateSamplesPerMessage();
}

void MidiOutManager::SetSampleRate (double newSampleRate)
{
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate.store (newSampleRate, std::memory_order_relaxed);

    UpdateSamplesPerMessage();
    messageCounter.store (0, std::memory_order_relaxed);
}

void MidiOutManager::UpdateSamplesPerMessage()
{
    // The sample rate and the message rate are set on two threads at times (the host preparing, the
    // interface or a state restore): each setter works the count out after its own store, and again
    // while either rate moved under it, so that the last one to store stores what both rates say. The
    // fences keep each thread's look after its own stores (a load may otherwise pass an earlier store,
    // and both threads would miss each other's rate). Bounded, as another thread could keep changing
    // a rate.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        std::atomic_thread_fence (std::memory_order_seq_cst);
        const double rate = sampleRate.load (std::memory_order_relaxed);
        const int perSecond = GetMsgRate();
        samplesPerMessage.store (juce::jmax (1, (int) (rate / (double) perSecond)), std::memory_order_relaxed);

        std::atomic_thread_fence (std::memory_order_seq_cst);

        if (sampleRate.load (std::memory_order_relaxed) == rate && GetMsgRate() == perSecond)
            break;
    }
}

//==============================================================================
void MidiOutManager::SetTargetSysEx (const juce::String& text, int target)
{
    if (auto* t = GetTarget (target))
        t->ParseSysExTemplate (text);
}

juce::String MidiOutManager::GetTargetSysEx (int target) const
{
    auto* t = GetTarget (target);
    return t != nullptr ? t->GetSysExText() : juce::String();
}

bool MidiOutManager::IsTargetSysExValid (int target) const
{
    auto* t = GetTarget (target);
    return t != nullptr && t->IsSysExValid();
}

void MidiOutManager::SetTargetCcMsb (int number, int target)
{
    if (auto* t = GetTarget (target))
        t->SetCcMsb (number);
}

void MidiOutManager::SetTargetCcLsb (int number, int target)
{
    if (auto* t = GetTarget (target))
        t->SetCcLsb (number);
}

int MidiOutManager::GetTargetCcMsb (int target) const
{
    auto* t = GetTarget (target);
    return t != nullptr ? t->GetCcMsb() : -1;
}

int MidiOutManager::GetTargetCcLsb (int target) const
{
    auto* t = GetTarget (target);
    return t != nullptr ? t->GetCcLsb() : -1;
}

void MidiOutManager::SetTargetRangeMin (int value, int target)
{
    if (auto* t = GetTarget (target))
        t->SetRangeMin (value);
}

int MidiOutManager::GetTargetRangeMin (int target) const
{
    auto* t = GetTarget (target);
    return t != nullptr ? t->GetRangeMin() : 0;
}

void MidiOutManager::SetTargetRangeMax (int value, int target)
{
    if (auto* t = GetTarget (target))
        t->SetRangeMax (value);
}

int MidiOutManager::GetTargetRangeMax (int target) const
{
    auto* t = GetTarget (target);
    return t != nullptr ? t->GetRangeMax() : 0;
}

void MidiOutManager::SetTargetName (const juce::String& name, int target)
{
    if (auto* t = GetTarget (target))
        t->SetName (name);
}

juce::String MidiOutManager::GetTargetName (int target) const
{
    auto* t = GetTarget (target);
    return t != nullptr ? t->GetName() : juce::String();
}

void MidiOutManager::SetTargetActive (int target, float value)
{
    if (juce::isPositiveAndBelow (target, numTargets))
        targets[(size_t) target].active.store (value > 0.5f, std::memory_order_relaxed);
}

float MidiOutManager::GetTargetActive (int target) const
{
    return IsTargetActive (target) ? 1.0f : 0.0f;
}

//==============================================================================
void MidiOutManager::AddChangedTargets (int sampleIndex, OrderedMidiBuffer& hostBuffer) noexcept
{
    OrderedMidiBuffer* destination = nullptr;

    if (sender.IsOpen() && deviceIndex.load (std::memory_order_relaxed) >= 0)
    {
        // Nothing is taken as sent while the device sits out an offline render.
        if (renderingOffline)
            return;

        destination = &deviceBuffer;
    }
    else if (sendToHost.load (std::memory_order_relaxed))
        destination = &hostBuffer;

    if (destination == nullptr)
        return;

    for (auto& entry : targets)
    {
        auto& target = *entry.target;

        if (! entry.active.load (std::memory_order_relaxed) || ! target.HasChanged())
            continue;

        switch (target.GetEventType())
        {
            case MidiOutTarget::eventController: AddController (target, *destination, sampleIndex); break;
            case MidiOutTarget::eventSysEx:      AddSysEx (target, *destination, sampleIndex); break;
            case MidiOutTarget::eventRpn:        AddParameterNumber (target, false, *destination, sampleIndex); break;
            case MidiOutTarget::eventNrpn:       AddParameterNumber (target, true, *destination, sampleIndex); break;
            default: break;
        }
    }
}

bool MidiOutManager::MakeRoom (const OrderedMidiBuffer& destination, int numMessages, int numBytes) noexcept
{
    if (! Fits (destination, numMessages, numBytes))
        return false;

    return &destination == &deviceBuffer || hostRoom.Take (numMessages, numBytes);
}

void MidiOutManager::FlushToDevice (double startTimeMs) noexcept
{
    if (SendsToDevice() && ! deviceBuffer.Get().isEmpty())
        sender.Push (deviceBuffer.Get(), std::isnan (startTimeMs) ? (double) juce::Time::getMillisecondCounter() : startTimeMs,
                     sampleRate.load (std::memory_order_relaxed));

    // Emptied in every case: what a closed device did not take must not reach the next one.
    deviceBuffer.Clear();
}

juce::uint8 MidiOutManager::StatusByte (int type) const noexcept
{
    return (juce::uint8) (type | (GetChannel() - 1));
}

void MidiOutManager::AddController (MidiOutTarget& target, OrderedMidiBuffer& destination, int sampleIndex) noexcept
{
    // The LSB controller is read once: switched off on another thread between two reads, it would go
    // out as controller 127, a channel mode message.
    const int lsbNumber = target.GetCcLsb();
    const bool withLsb = lsbNumber >= 0;

    if (! MakeRoom (destination, withLsb ? 2 : 1, 3))
        return;

    const auto status = StatusByte (controlChangeStatus);
    const juce::uint8 msb[] = { status, SevenBits (target.GetCcMsb()), SevenBits (target.MarkMsbSent()) };
    destination.Add (msb, 3, sampleIndex);

    if (withLsb)
    {
        const juce::uint8 lsb[] = { status, SevenBits (lsbNumber), SevenBits (target.MarkLsbSent()) };
        destination.Add (lsb, 3, sampleIndex);
    }
}

void MidiOutManager::AddParameterNumber (MidiOutTarget& target, bool nrpn, OrderedMidiBuffer& destination,
                                         int sampleIndex) noexcept
{
    const bool fine = target.Is14Bit();

    if (! MakeRoom (destination, fine ? 4 : 3, 3))
        return;

    const auto status = StatusByte (controlChangeStatus);
    const int number = target.GetCcMsb();
    const int value = target.MarkValue14Sent();

    const juce::uint8 messages[][3] = {
        { status, (juce::uint8) (nrpn ? ccNrpnLsb : ccRpnLsb), SevenBits (number) },
        { status, (juce::uint8) (nrpn ? ccNrpnMsb : ccRpnMsb), SevenBits (number >> 7) },
        { status, (juce::uint8) ccDataEntryLsb, SevenBits (value) },
        { status, (juce::uint8) ccDataEntryMsb, SevenBits (fine ? value >> 7 : value) },
    };

    for (int m = 0; m < 4; ++m)
        if (fine || m != 2) // the value's fine part goes out only in 14-bit mode
            destination.Add (messages[m], 3, sampleIndex);
}

void MidiOutManager::MixIntoChecksum (juce::uint8 byte) noexcept
{
    checksum = checksumMode == 2 ? (juce::uint8) (checksum ^ byte) : (juce::uint8) (checksum + byte);
}

juce::uint8 MidiOutManager::TakeChecksumByte() noexcept
{
    const auto c = (juce::uint8) (checksum & 0x7f);

    if (checksumMode == 0)
    {
        checksum = (juce::uint8) (0x80 - c);
        return c == 0 ? 0 : checksum;
    }

    checksum = c;
    return c;
}

void MidiOutManager::AddSysEx (MidiOutTarget& target, OrderedMidiBuffer& destination, int sampleIndex) noexcept
{
    const MidiOutTarget::TemplateReader reader (target);
    const auto& sysEx = reader.Get();

    if (! sysEx.IsSendable())
        return;

    juce::uint8 message[SysExTemplate::maxBodyBytes + 2];
    int size = 0;
    bool checksumming = false;
    const int value = target.GetMsbValue();

    // The template's parser has already limited the body; this only keeps the array safe regardless.
    auto put = [&] (juce::uint8 byte)
    {
        if (size < SysExTemplate::maxBodyBytes + 1)
            message[size++] = byte;
    };

    // Every data byte is kept to seven bits: a set top bit would end or corrupt the message on the wire.
    auto append = [&] (int byte)
    {
        const auto b = SevenBits (byte);
        put (b);

        if (checksumming)
            MixIntoChecksum (b);
    };

    checksum = 0;
    message[size++] = 0xf0;

    for (const auto& step : sysEx.GetSteps())
    {
        switch (step.op)
        {
            case SysExTemplate::Op::modeSum:            checksumMode = 1; checksumming = true; break;
            case SysExTemplate::Op::modeTwosComplement: checksumMode = 0; checksumming = true; break;
            case SysExTemplate::Op::modeXor:            checksumMode = 2; checksumming = true; break;
            case SysExTemplate::Op::start:
                if (checksumming)
                    MixIntoChecksum (0x7f);
                break;
            case SysExTemplate::Op::end:
                if (checksumming)
                    put (TakeChecksumByte());
                break;
            case SysExTemplate::Op::checksum:
                put (TakeChecksumByte());
                checksumming = false;
                break;
            case SysExTemplate::Op::channel: append (GetChannel() - 1); break;
            case SysExTemplate::Op::value:   append (value); break;
            case SysExTemplate::Op::byte:    append (step.byte); break;
        }
    }

    message[size++] = 0xf7;

    if (! MakeRoom (destination, 1, size))
        return;

    destination.Add (message, size, sampleIndex);

    // Only a template that carries the value counts it as sent; one without it repeats at every tick
    // while the value differs from the last one sent.
    if (sysEx.HasValueToken())
        target.MarkMsbSent();
}
