#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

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

    // The inputs this block took (audio thread).
    const float* GetBlockCtrlInput() const noexcept { return ctrl; }
    const float* GetBlockSrc1Input() const noexcept { return src1; }
    const float* GetBlockSrc2Input() const noexcept { return src2; }

    // A word that TakeInputs makes nonzero whenever a block takes an input other than the block before
    // it took; its owner clears it. Whoever keeps something made for the inputs need not compare them
    // every block. Audio thread, or before the audio starts; the word must outlive the module's use.
    void WatchInputChanges (std::uintptr_t& changes) noexcept
    {
        changes |= 1;
        inputChanges = &changes;
    }

    // Ends WatchInputChanges (changes): the module notes its changes in its own word again.
    void StopWatchingInputChanges (const std::uintptr_t& changes) noexcept
    {
        if (inputChanges == &changes)
            inputChanges = &unwatchedChanges;
    }

    // numSamples (> 0) steps of a mixer at once, after its BeginBlock: inputs[0..2] hold the values of
    // the ctrl, src1 and src2 inputs at every step (only the connected ones are read), outputs receives
    // the output after each step. Inputs and outputs never overlap, so the steps are independent of each
    // other and the compiler vectorises them. A runner suits the connections of the block it was taken
    // in (GetRunner of VcaModule and XFadeModule), and every block whose inputs connect the same: it
    // can be chosen once for as long as the routes stay, not at every run.
    using Runner = void (*) (MixerInputs&, const float* const* inputs, float* outputs, int numSamples) noexcept;

protected:
    // Audio thread.
    void TakeInputs() noexcept
    {
        const float* const newCtrl = ctrlInput.load (std::memory_order_relaxed);
        const float* const newSrc1 = src1Input.load (std::memory_order_relaxed);
        const float* const newSrc2 = src2Input.load (std::memory_order_relaxed);
        // Nonzero for any input that differs (bits of the addresses, which is cheaper than comparing).
        *inputChanges |= ((std::uintptr_t) newCtrl ^ (std::uintptr_t) ctrl) | ((std::uintptr_t) newSrc1 ^ (std::uintptr_t) src1)
                         | ((std::uintptr_t) newSrc2 ^ (std::uintptr_t) src2);
        ctrl = newCtrl;
        src1 = newSrc1;
        src2 = newSrc2;
    }

    // Calls fn with three std::bool_constant arguments saying which of ctrl, src1 and src2 are
    // connected this block, so that a step is chosen once rather than tested at every sample.
    template <typename Fn>
    void WithConnections (Fn&& fn) const noexcept
    {
        using yes = std::true_type;
        using no = std::false_type;

        switch ((ctrl != nullptr ? 4 : 0) | (src1 != nullptr ? 2 : 0) | (src2 != nullptr ? 1 : 0))
        {
            case 0:  fn (no {}, no {}, no {}); break;
            case 1:  fn (no {}, no {}, yes {}); break;
            case 2:  fn (no {}, yes {}, no {}); break;
            case 3:  fn (no {}, yes {}, yes {}); break;
            case 4:  fn (yes {}, no {}, no {}); break;
            case 5:  fn (yes {}, no {}, yes {}); break;
            case 6:  fn (yes {}, yes {}, no {}); break;
            default: fn (yes {}, yes {}, yes {}); break;
        }
    }

    // Entry i of a connected input's values; 0 for one that is not connected (and never read).
    template <bool connected>
    static float ValueAt (const float* values, int i) noexcept
    {
        if constexpr (connected)
            return values[i];
        else
            return 0.0f;
    }

    // The two ways of stepping a mixer, for a Module with a Settings block, a float output and a static
    // Step<hasCtrl, hasSrc1, hasSrc2> (settings, ctrl, src1, src2) (it befriends this class).
    // One step at the block's inputs:
    template <typename Module>
    static void StepOnce (Module& module) noexcept
    {
        module.WithConnections ([&module] (auto hasCtrl, auto hasSrc1, auto hasSrc2)
        {
            constexpr bool c = decltype (hasCtrl)::value, s1 = decltype (hasSrc1)::value, s2 = decltype (hasSrc2)::value;
            module.output = Module::template Step<c, s1, s2> (module.block, ValueAt<c> (module.ctrl, 0),
                                                              ValueAt<s1> (module.src1, 0), ValueAt<s2> (module.src2, 0));
        });
    }

    // A stretch of steps: the runner of a Module for the block's connections.
    template <typename Module>
    Runner ChooseRunner() const noexcept
    {
        Runner runner = nullptr;

        WithConnections ([&runner] (auto hasCtrl, auto hasSrc1, auto hasSrc2)
        {
            runner = &RunConnected<Module, decltype (hasCtrl)::value, decltype (hasSrc1)::value, decltype (hasSrc2)::value>;
        });

        return runner;
    }

    template <typename Module, bool c, bool s1, bool s2>
    static void RunConnected (MixerInputs& mixer, const float* const* inputs, float* outputs, int numSamples) noexcept
    {
        auto& module = static_cast<Module&> (mixer);
        StepsOf<Module, c, s1, s2> (module.block, inputs[0], inputs[1], inputs[2], outputs, numSamples);
        module.output = outputs[numSamples - 1];
    }

    // The steps of a run, apart: restrict on the parameters spares the compiler its checks of whether
    // the rows overlap.
    template <typename Module, bool c, bool s1, bool s2>
    static void StepsOf (const typename Module::Settings settings, const float* __restrict ctrlIn,
                         const float* __restrict in1, const float* __restrict in2, float* __restrict out,
                         int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = Module::template Step<c, s1, s2> (settings, ValueAt<c> (ctrlIn, i), ValueAt<s1> (in1, i),
                                                       ValueAt<s2> (in2, i));
    }

    std::atomic<const float*> ctrlInput { nullptr };
    std::atomic<const float*> src1Input { nullptr };
    std::atomic<const float*> src2Input { nullptr };

    // This block's inputs (audio thread only).
    const float* ctrl = nullptr;
    const float* src1 = nullptr;
    const float* src2 = nullptr;
    // Where TakeInputs notes a change: its own word until someone watches.
    std::uintptr_t unwatchedChanges = 0;
    std::uintptr_t* inputChanges = &unwatchedChanges;
};
