/*
 * run.h - the state of the run that every subsystem shares: the file
 * names and paths of the current input and output, their streams, the
 * part of the article being read, and the page and line counters that
 * the macros read.  It sits just above the platform layer, so that the
 * subsystems need not include the driver to see them.
 */
#ifndef RUN_RUN_H
#define RUN_RUN_H

#include "host/host.h"

/* the names from the command line, and the paths now in use */
extern const char *in_file, *out_file;
extern char in_path[PATHSZ], out_path[PATHSZ];

/* the current input, output and signature streams */
extern hfile *in_stream, *out_stream, *sig_stream;

/* which part of the article is read: 99 header and title, 3 body, 1 signature */
extern int cur_section;

/* page and line counters of the article being written (16 bits, they wrap) */
extern u16 page_no, page_lines, total_lines, total_pages;
extern u16 page_fill;
/* the body lines of a pass and those not yet paged: counted in 32 bits */
extern u32 pass_lines, lines_left;
extern u16 page_offset; /* pages of earlier articles and files */

/*
 * The driver's procedures that the subsystems call back: a counting pass
 * of the article, the rewind to the article's start, the opening of a
 * file beside the program, and the split of a path into its pieces.
 */
u32 emit_article(void);
void rewind_input(hfile *f);
hfile *open_fallback(const char *name, const char *mode);
void split_path(const char *path, char *drv, char *dir, char *name, char *ext);

/*
 * The output's bytes (out.cpp): every byte of the article reaches
 * out_stream through out_put, text with "\n" line ends.  Under --check
 * (out_drop) none is written; under --output-utf8 (out_utf8) they are
 * written in UTF-8 by text/utf8out.cpp.
 */
extern int out_drop, out_utf8;
void out_put(const char *s, size_t n);
void out_puts(const char *s);
void out_end(void); /* before out_stream is closed or changed */
/* text/utf8out.cpp: the Shift-JIS bytes in UTF-8, a lead byte kept between calls */
void utf8_put(const u8 *p, size_t n, hfile *f);
void utf8_put_end(hfile *f); /* the kept lead byte as U+FFFD to f, or dropped */

/*
 * The preview's record of the run (preview/record.cpp), kept while
 * pv_on: the bytes of each output, where each display line of it came
 * from, the title, every warning and each article's summary.
 */
extern int pv_on;
void pv_bytes(const char *s, size_t n);

/*
 * Room for n bytes of the output, CR LF line ends, at the end of the
 * block of out_stream, for bytes that go out as they stand: 0 when they
 * do not (--check, --output-utf8, the preview's record) or the stream
 * takes them another way.
 */
static inline char *out_room(size_t n)
{
	if (pv_on || out_drop || out_utf8)
		return 0;
	return hroom(out_stream, n);
}

#endif
