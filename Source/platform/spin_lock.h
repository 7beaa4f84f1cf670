// A spin lock for short critical sections (one printed line, one PV update).
#pragma once
#include <atomic>
#include <thread>

struct SpinLock {
    std::atomic_flag flag = ATOMIC_FLAG_INIT;
};

inline void spin_lock_acquire(SpinLock& lock)
{
    while (lock.flag.test_and_set(std::memory_order_acquire)) {
        while (lock.flag.test(std::memory_order_relaxed))
            std::this_thread::yield();
    }
}

inline void spin_lock_release(SpinLock& lock)
{
    lock.flag.clear(std::memory_order_release);
}
