/*
 * textgen.h - a deterministic generator of Shift-JIS article text for the
 * whole-program benchmark and the tests that compare its fast and plain
 * paths.  The same size and seed always give the same bytes.
 */
#ifndef BENCH_GEN_TEXTGEN_H
#define BENCH_GEN_TEXTGEN_H

#include <stddef.h>

#include <string>

/*
 * About size bytes of CR LF text: a title line and body lines of kanji,
 * kana, half-width katakana, ASCII words, tabs and pairs of ASCII and
 * full-width spaces.  Clean lines fit 80 host columns; dirty text adds
 * long lines, NEC ruled lines, control bytes, trailing blanks and "!"
 * at the end of mixed lines.  Never a "$", a ".." line or a 0x1A byte.
 */
std::string gen_text(size_t size, int dirty, unsigned seed);

#endif
