/*
 * local.h - what the files of the macro layer share among themselves and
 * nobody above them calls: the bounded writes at a cursor and the
 * formatted values of format.cpp.  The cursor runs over a buffer whose
 * text must end before end; a write that would not fit is fatal.
 */
#ifndef MACRO_LOCAL_H
#define MACRO_LOCAL_H

#include <stddef.h>

#include "host/host.h"

enum { T_NUM,
	T_TEXT }; /* the type of a value put_value writes */

void advance(char **cur, char *end, long n); /* n bytes written there */
void put_bytes(char **cur, char *end, const char *text, size_t n);
void put_text(char **cur, char *end, const char *text);
/* num or text (after type) through fmt, or fmt itself when it does not fit */
void put_value(char **cur, char *end, const char *fmt, int type, u16 num,
    const char *text);

#endif
