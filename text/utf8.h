/*
 * utf8.h - between the conversion of a UTF-8 file (utf8.cpp) and that
 * of its characters (utf8char.cpp).
 */
#ifndef TEXT_UTF8_H
#define TEXT_UTF8_H

#include "text/text.h"

/*
 * The character at p (e the end) as the conversion takes it, its bytes
 * in *n; a kana and a combining sound mark after it one character.  -2
 * for a character cut short (and, when more is to come, a kana at e).
 */
long utf8_next_char(const u8 *p, const u8 *e, int *n, int more);
/* The Shift-JIS bytes of cp into out, 1 or 2; *geta set for a 〓. */
size_t utf8_put_sjis(long cp, u8 *out, int *geta);
/* The quick run of characters looked up before from p into *o; its end. */
const u8 *utf8_quick_run(const u8 *p, const u8 *e, u8 **o);

#endif
