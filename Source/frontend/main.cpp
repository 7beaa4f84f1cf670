/*
 * Passes the arguments to run_program and returns its result unchanged.
 */
#include "frontend/startup.h"
#include "platform/arguments.h"

int program_main(int argc, char** argv)
{
    return run_program(argc, argv);
}
