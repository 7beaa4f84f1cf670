// System timer resolution: the period that sleeps and waits are rounded to.
#pragma once
#include <cstdint>

// The supported range of periods in ms; false when the query fails.
bool timer_period_range(uint32_t* min_ms, uint32_t* max_ms);
// Begins or ends a period; begin returns false when the system refuses it.
bool timer_period_begin(uint32_t ms);
void timer_period_end(uint32_t ms);
