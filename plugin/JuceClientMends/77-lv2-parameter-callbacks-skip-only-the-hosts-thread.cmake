# LV2: a parameter change is left untold only on the thread setting the host's value (mend 76).
set(mend_file "LV2/juce_LV2_Client.cpp")
set(mend_what "LV2 parameter callbacks skip only changes on the thread setting the host's value")
set(mend_old [==[
    void audioProcessorParameterChanged (AudioProcessor*, int parameterIndex, float value) override
    {
        if (! ignoreCallbacks)
            stateCache.setValueAndBits ((size_t) parameterIndex, value, newClientValue);
    }

    void audioProcessorParameterChangeGestureBegin (AudioProcessor*, int parameterIndex) override
    {
        if (! ignoreCallbacks)
            stateCache.setBits ((size_t) parameterIndex, gestureBegan);
    }

    void audioProcessorParameterChangeGestureEnd (AudioProcessor*, int parameterIndex) override
    {
        if (! ignoreCallbacks)
            stateCache.setBits ((size_t) parameterIndex, gestureEnded);
    }
]==])
set(mend_new [==[
    // Mended for Olvarin (plugin/JuceClientMends): what the thread setting the host's value changes
    // meanwhile is the host's own; every other thread's change is told to the host.
    bool isSettingHostValue() const noexcept { return hostValueThread.load() == Thread::getCurrentThreadId(); }

    void audioProcessorParameterChanged (AudioProcessor*, int parameterIndex, float value) override
    {
        if (! isSettingHostValue())
            stateCache.setValueAndBits ((size_t) parameterIndex, value, newClientValue);
    }

    void audioProcessorParameterChangeGestureBegin (AudioProcessor*, int parameterIndex) override
    {
        if (! isSettingHostValue())
            stateCache.setBits ((size_t) parameterIndex, gestureBegan);
    }

    void audioProcessorParameterChangeGestureEnd (AudioProcessor*, int parameterIndex) override
    {
        if (! isSettingHostValue())
            stateCache.setBits ((size_t) parameterIndex, gestureEnded);
    }
]==])
