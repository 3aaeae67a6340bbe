/*
 * run.h - the state of the run that every subsystem shares: the settings
 * in force, the file names and paths of the current input and output,
 * their streams, the part of the article being read, and the page and
 * line counters that the macros read.  It sits just above the platform
 * layer, so that the layers need not include the driver or the option
 * parser to see them.
 */
#ifndef RUN_RUN_H
#define RUN_RUN_H

#include <stddef.h>

#include "host/host.h"

/*
 * The settings record; its bytes are stored in the option area as they
 * stand.  Every layer reads it; settings/ gives it its defaults, parses
 * the options into it, saves and restores it around each input file,
 * and loads and stores it in the option area.
 */
struct option_rec {
	u8 tab_size;   /* 0 tabs kept */
	u8 post_mode;  /* 0 article, 1 BBS, 2 mail */
	u8 join_mode;  /* 0 off, 1 normal, 2 risky */
	u8 join_lines; /* 1..3 */
	u8 join_min;
	u8 overwrite; /* 0 ask, 1 overwrite, 2 free name */
	u8 file_kind; /* 0 normal, 1 PC-AUTO, 2 WAPVAN, 3 detect */
	u8 nec_rule;
	u8 jis_rule;
	u8 nec_half_rule;
	u8 nec_half_char;
	u8 machdep_check;
	u8 macro_scope;
	u8 split_mode; /* 0 off, 1 ISHC, 2 PC-AUTO */
	u8 msg_to_stdout;
	u8 end_marker; /* 0 none, 1 "..\n", 2 ".." */
	u8 embed_mode;
	u8 sw_bits;
	char signature_file[128];
};

static_assert(sizeof(option_rec) == 146, "option_set is 146 bytes");
static_assert(offsetof(option_rec, tab_size) == 0, "layout");
static_assert(offsetof(option_rec, join_lines) == 3, "layout");
static_assert(offsetof(option_rec, macro_scope) == 12, "layout");
static_assert(offsetof(option_rec, embed_mode) == 16, "layout");
static_assert(offsetof(option_rec, sw_bits) == 17, "layout");
static_assert(offsetof(option_rec, signature_file) == 18, "layout");

/* switch bits of sw_bits */
enum {
	SW_SIGBLANK = 0x01,
	SW_NOHARM = 0x02,
	SW_ENVWARN = 0x04,
	SW_NOGAIJI = 0x08,
	SW_NOA0 = 0x10,
	SW_HALF2 = 0x20,
	SW_WAPJOIN = 0x40,
	SW_JOINKIND = 0x80
};

extern option_rec option_set, saved_options;

/*
 * Settings of this host's long options ("--utf8"): read wherever options
 * are, saved and restored with option_set, never stored in the option
 * area.
 */
struct long_rec {
	u8 utf8;     /* --utf8: inputs are read as UTF-8, strictly */
	u8 fold;     /* --fold: long input lines are folded */
	u8 sjis;     /* --sjis: every file is read as Shift-JIS */
	u8 check;    /* --check: the run writes nothing */
	u8 out_utf8; /* --output-utf8: the output in UTF-8 */
};
extern long_rec long_set, saved_long;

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
void pv_msg(const char *text); /* a warning, from console/ */
void pv_summary(u32 lines, unsigned errors);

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
