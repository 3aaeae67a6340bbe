/*
 * header.cpp - stand-in header scan.  Replaced by the real one.
 */
#include "text/text.h"

void skip_macro_header(void) {}
int is_header_line(const char *line) { return 0; }
void skip_blank_lines(void) {}
