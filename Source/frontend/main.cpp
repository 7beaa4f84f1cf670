#include "frontend/startup.h"
#include "platform/arguments.h"

int main(int argc, char** argv)
{
    utf8_arguments(&argc, &argv);
    return run_program(argc, argv);
}
