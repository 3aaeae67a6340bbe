/*
 * macro.h - macros written between dollar signs, and the counting passes
 * that settle the values which depend on the output itself.
 */
#ifndef MACRO_MACRO_H
#define MACRO_MACRO_H

#include "host/host.h"

void expand_macros(char *line);		/* in a 1024-byte buffer */
int macro_length(const char *text);
int is_ish_line(const char *line);
void settle_macros(void);

#endif
