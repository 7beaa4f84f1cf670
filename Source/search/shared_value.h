// Values that one thread reads while another writes them. Every read, write
// and copy is atomic, so none of them can race; the memory order is in the
// type's name:
//   AcquireRelease<T>: a load acquires, a store releases, so whatever a thread
//     wrote before its store is visible to the thread whose load sees it.
//   Relaxed<T>: the value alone is atomic, with no order for other memory;
//     costs what a plain access costs.
// The value is held as a plain T, so records holding them keep their layout
// and can be allocated zeroed.
#pragma once
#include <atomic>

template <typename T, std::memory_order Order>
struct Shared {
    static_assert(Order == std::memory_order_acq_rel || Order == std::memory_order_relaxed);
    static constexpr std::memory_order LOAD = Order == std::memory_order_acq_rel ? std::memory_order_acquire : Order;
    static constexpr std::memory_order STORE = Order == std::memory_order_acq_rel ? std::memory_order_release : Order;

    alignas(std::atomic_ref<T>::required_alignment) T value;

    Shared() = default;
    constexpr Shared(T v) : value(v) {}
    // One shared value copied into another: a load and a store.
    Shared(const Shared& other) : value(other) {}
    Shared& operator=(const Shared& other) { return *this = T(other); }

    operator T() const { return std::atomic_ref<T>(const_cast<T&>(value)).load(LOAD); }
    Shared& operator=(T v)
    {
        std::atomic_ref<T>(value).store(v, STORE);
        return *this;
    }
    // The target of a shared pointer, loaded at each use.
    T operator->() const { return *this; }
    // The increment of a value that only its own thread changes: a load and a
    // store, not a locked add.
    void operator++(int) { *this = T(*this + 1); }
    // Sets bits without losing a concurrent change of the others.
    void set_bits(T bits) { std::atomic_ref<T>(value).fetch_or(bits, Order); }
    // Replaces the value only while it is still expected; 1 when it did.
    int replace_if(T expected, T desired)
    {
        return std::atomic_ref<T>(value).compare_exchange_strong(expected, desired, Order);
    }
};

template <typename T>
using AcquireRelease = Shared<T, std::memory_order_acq_rel>;
template <typename T>
using Relaxed = Shared<T, std::memory_order_relaxed>;
