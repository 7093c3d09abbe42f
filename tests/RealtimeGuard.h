#pragma once

// Counts heap allocations and mutex locks made by the current thread while a guard is alive.
// The test binary replaces the global allocation functions, the C allocator (malloc and its kin, which
// the framework allocates with) and pthread_mutex_lock to count them; under
// the sanitizers (which own those symbols) counting is off and Available() says so.
namespace realtime
{
struct Counts
{
    long allocations = 0;
    long locks = 0;
};

bool Available();

class Guard
{
public:
    Guard();
    ~Guard();
    Counts Get() const;

private:
    Counts start;
};
} // namespace realtime
