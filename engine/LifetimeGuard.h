#pragma once

#include <memory>
#include <mutex>
#include <utility>

// Calls that another thread makes later (posted to the message thread, or handed to the framework to
// call when it is done) and that reach into their owner: Guard wraps such a call so that it runs only
// while the owner lives, and End, at the start of the owner's destruction, waits for a guarded call that
// is running and lets none start after it.
//
// A juce::WeakReference does not do this: its check and the call that follows are not one step, and a
// plug-in's processor is deleted on whichever thread the host chooses, while the plug-in's own message
// thread may be between the two.
//
// Threads: Guard on any thread; a guarded call on any thread. End on the thread that ends the owner,
// never from inside a guarded call of the same owner (it would wait for itself). A guarded call must
// not wait for the thread that ends its owner.
class LifetimeGuard
{
public:
    LifetimeGuard() = default;
    ~LifetimeGuard() { End(); }

    void End()
    {
        const std::lock_guard<std::mutex> lock (token->lock);
        token->alive = false;
    }

    // The call with whatever arguments it is given, or nothing once End has been called. The wrapper
    // shares only the token: it may outlive the owner and this guard.
    template <typename Function>
    auto Guard (Function function) const
    {
        return [token = token, function = std::move (function)] (auto&&... args) mutable
        {
            const std::lock_guard<std::mutex> lock (token->lock);

            if (token->alive)
                function (std::forward<decltype (args)> (args)...);
        };
    }

private:
    struct Token
    {
        std::mutex lock;
        bool alive = true;
    };

    const std::shared_ptr<Token> token = std::make_shared<Token>();

    LifetimeGuard (const LifetimeGuard&) = delete;
    LifetimeGuard& operator= (const LifetimeGuard&) = delete;
};
