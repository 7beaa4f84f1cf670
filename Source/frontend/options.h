// The UCI options: the handler, the option lines of the "uci" reply and the
// configuration file.
#pragma once

// Applies one option by its exact name to the active settings and the engine;
// only while no search runs (the commands that set options wait for a
// search's end). Unknown names are dropped silently.
void uci_setoption(const char* name, const char* value);
// Number conversion, clamping and the "info string %s set to %d" line.
int option_set_int(const char* name, const char* text, int min, int max);
// 1 when the text contains "true", with the same confirmation line.
int option_set_bool(const char* name, const char* text);
void print_option_spin(const char* name, int value, int min, int max);
void print_option_check(const char* name, int value);
// The 23 option lines of the "uci" reply, from the configured copy.
void print_option_lines();
// True for a file or folder value that names none: empty, or "<empty>" (the
// word interfaces send for an empty string, as the option listing shows
// one), either followed by blanks only.
bool names_no_file(const char* value);
// Reads the file named by settings.ConfigFilePath: "name = value" lines, '#'
// comments, each line through uci_setoption. A file that cannot be opened is
// reported with the reason, and the result is false.
bool load_config_file();

// Decimal conversions of outside text that never overflow: leading blanks,
// optional sign, digits; no digits gives 0; saturated to the type's range.
int text_to_int(const char* text);
// Decimal number with fraction; anything not finite gives 0, and the value is
// kept within +-1e12.
double text_to_double(const char* text);
