/*
 * check.cpp - stand-in line checks.  Replaced by the real ones.
 */
#include "text/text.h"

u16 control_check(char *s) { return 0; }
u16 harmful_check(char *s) { return 0; }
u16 bang_check(char *s) { return 0; }
u16 check_line(char *s) { trim_right(s); return 0; }
