/*
 * Sets up output and default settings, prints a greeting and exits.
 */
#include "frontend/output.h"
#include "frontend/settings.h"

int main()
{
    output_init();
    settings_init_defaults();
    engine_state_init_defaults();
    print_line("info string Hello from Ormick 5.50");
    close_log_file();
    return 0;
}
