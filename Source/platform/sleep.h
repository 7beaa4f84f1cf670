// Short sleeps and yielding.
#pragma once

void sleep_ms(int ms);
void yield_thread();
