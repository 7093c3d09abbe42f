# LV2 hosting (juce_audio_processors): a hosted plug-in's control port values are read and written
# atomically.
#
# JUCE keeps each control port's value in a plain float, to which the plug-in is connected. Its
# processing writes input values on the audio thread (the freewheeling flag before every run, changed
# parameters, values from the plug-in's own editor), while a state save reads them on the message
# thread, and LV2 lets a plug-in save its state beside its processing: a host's autosave while the LV2
# builds' sequencer played raced its processing (a data race; ThreadSanitizer reports it). The value is
# now a std::atomic<float>, read and written with relaxed order by the host's side (each value stands
# alone); the plug-in is connected to the same four bytes and reads and writes them as before. The
# value saved, its type and every value the plug-in is given are unchanged. Mends 35 to 37 are the
# places that need more than the value's conversions.
set(mend_module "juce_audio_processors")
set(mend_file "format_types/juce_LV2PluginFormat.cpp")
set(mend_what "LV2 hosting keeps control port values atomic")
set(mend_old [==[
struct ControlPort
{
    ControlPort (const PortHeader& headerIn, const ParameterInfo& infoIn)
        : header (headerIn), info (infoIn) {}

    PortHeader header;
    ParameterInfo info;
    float currentValue = info.defaultValue;
};
]==])
set(mend_new [==[
/*  Mended for Olvarin (plugin/JuceClientMends): a control port's value, shared by the audio thread
    (the plug-in's processing) and the thread that saves or restores the plug-in's state. The host's
    side reads and writes it atomically (relaxed: each value stands alone); the plug-in is connected to
    the float it holds, the same four bytes.
*/
class ControlPortValue
{
public:
    ControlPortValue (float initial) noexcept : value (initial) {}
    ControlPortValue (const ControlPortValue& other) noexcept : value (other.load()) {}

    ControlPortValue& operator= (const ControlPortValue& other) noexcept { store (other.load()); return *this; }
    ControlPortValue& operator= (float newValue) noexcept                { store (newValue); return *this; }

    operator float() const noexcept { return load(); }

    float load() const noexcept              { return value.load (std::memory_order_relaxed); }
    void store (float newValue) noexcept     { value.store (newValue, std::memory_order_relaxed); }

    // What the plug-in is connected to.
    float* getPortBuffer() noexcept          { return reinterpret_cast<float*> (&value); }

private:
    static_assert (std::atomic<float>::is_always_lock_free
                   && sizeof (std::atomic<float>) == sizeof (float)
                   && alignof (std::atomic<float>) == alignof (float),
                   "the plug-in reads and writes the port as a plain float");

    std::atomic<float> value;
};

struct ControlPort
{
    ControlPort (const PortHeader& headerIn, const ParameterInfo& infoIn)
        : header (headerIn), info (infoIn) {}

    PortHeader header;
    ParameterInfo info;
    ControlPortValue currentValue { info.defaultValue };
};
]==])
