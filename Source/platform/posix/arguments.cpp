#include "platform/arguments.h"

// The words come as the caller wrote them, UTF-8 on every current system.
void utf8_arguments(int*, char***)
{
}
