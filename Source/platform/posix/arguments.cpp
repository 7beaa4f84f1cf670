// The words come as the caller wrote them, UTF-8 on every current system.
#include "platform/arguments.h"

int main(int argc, char** argv)
{
    return program_main(argc, argv);
}
