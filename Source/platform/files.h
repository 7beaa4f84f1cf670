// File identity, as the system sees it.
#pragma once

// True when both names exist and name one file, however they are written.
bool same_file(const char* a, const char* b);
