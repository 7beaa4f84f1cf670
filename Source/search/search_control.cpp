/*
 * Defines the shared control block and sets its start-up values, with fields not named here
 * zeroed.
 */
#include "search/search_control.h"

SearchControl search_control;

void search_control_init_defaults()
{
    SearchControl sc{};
    sc.hash_mode = 1;
    sc.depth_limit = 66;
    sc.level_moves = 1;
    sc.level_time = 5.0f;
    sc.clock[0] = sc.clock[1] = 5.0f;
    sc.target_time = 1.0f;
    search_control = sc;
}
