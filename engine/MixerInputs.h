#pragma once

#include <atomic>

// The three routed inputs of a module that mixes two sources under a control signal (the VCAs and the
// crossfader). The routing sets them on the message or host thread; the audio thread takes them once per
// block (TakeInputs), so a route never changes within a step. Null disconnects an input.
class MixerInputs
{
public:
    void SetCtrlInput (const float* source) noexcept { ctrlInput.store (source, std::memory_order_relaxed); }
    void SetSrc1Input (const float* source) noexcept { src1Input.store (source, std::memory_order_relaxed); }
    void SetSrc2Input (const float* source) noexcept { src2Input.store (source, std::memory_order_relaxed); }
    const float* GetCtrlInput() const noexcept { return ctrlInput.load (std::memory_order_relaxed); }
    const float* GetSrc1Input() const noexcept { return src1Input.load (std::memory_order_relaxed); }
    const float* GetSrc2Input() const noexcept { return src2Input.load (std::memory_order_relaxed); }

protected:
    // Audio thread.
    void TakeInputs() noexcept
    {
        ctrl = ctrlInput.load (std::memory_order_relaxed);
        src1 = src1Input.load (std::memory_order_relaxed);
        src2 = src2Input.load (std::memory_order_relaxed);
    }

    std::atomic<const float*> ctrlInput { nullptr };
    std::atomic<const float*> src1Input { nullptr };
    std::atomic<const float*> src2Input { nullptr };

    // This block's inputs (audio thread only).
    const float* ctrl = nullptr;
    const float* src1 = nullptr;
    const float* src2 = nullptr;
};
