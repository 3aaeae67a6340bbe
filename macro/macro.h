/*
 * macro.h - macros written between dollar signs, and the counting passes
 * that settle the values which depend on the output itself.
 */
#ifndef MACRO_MACRO_H
#define MACRO_MACRO_H

#include "host/host.h"

void expand_macros(char *line); /* in a 1024-byte buffer */
int macro_length(const char *text);
/* the macro of len bytes at text, written at *cur; output stays before end */
void expand_one(char **cur, char *end, const char *text, int len);
int is_ish_line(const char *line);
void settle_macros(void);

#endif
