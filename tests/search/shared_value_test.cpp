// A shared value set from another must load and store it: a plain copy would
// race with the thread that writes the source or reads the target meanwhile.
#include <cstdint>
#include <type_traits>

#include "search/search_control.h"
#include "search/thread_data.h"
#include "search/tt.h"

template <typename T>
constexpr bool copied_plainly = std::is_trivially_copy_assignable_v<T> || std::is_trivially_copy_constructible_v<T> ||
                                std::is_trivially_move_assignable_v<T> || std::is_trivially_move_constructible_v<T>;

static_assert(!copied_plainly<AcquireRelease<int16_t>>);
static_assert(!copied_plainly<AcquireRelease<ThreadData*>>);
static_assert(!copied_plainly<Relaxed<uint64_t>>);
// Nor may the records holding them be copied as plain memory.
static_assert(!copied_plainly<SearchControl>);
static_assert(!copied_plainly<HashSlot>);
