/*
 * convert.cpp - stand-in conversions.  Replaced by the real ones.
 */
#include <string.h>

#include "text/text.h"

void convert_codes(char *s) {}
void expand_tabs(char *s) {}
void spaces_to_wide(char *s) {}
void wide_to_spaces(char *s) {}
void lead_spaces_to_wide(char *s) {}

void trim_right(char *s)
{
	size_t n = strlen(s);

	while (n && (s[n - 1] == ' ' || (s[n - 1] >= 9 && s[n - 1] <= 13)))
		s[--n] = 0;
}
