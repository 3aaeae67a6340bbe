/*
 * expand.cpp - stand-in macro expansion.  Replaced by the real one.
 */
#include "macro/macro.h"

void expand_macros(char *line) {}
int macro_length(const char *text) { return 0; }
int is_ish_line(const char *line) { return 0; }
