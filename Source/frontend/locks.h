// The program's spin locks besides output_lock (output.h).
#pragma once
#include "platform/spin_lock.h"

// Around building one PV line or one group of root-move lines; taken before output_lock.
extern SpinLock pv_lock;
// Around the per-depth node totals.
extern SpinLock node_total_lock;
