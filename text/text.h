/*
 * text.h - input and normalisation: Shift-JIS character classes and the
 * host width of a line, the input line buffer, the character
 * conversions, the line checks and the macro-file headers.
 */
#ifndef TEXT_TEXT_H
#define TEXT_TEXT_H

#include "host/host.h"

/*
 * 1, as the program runs: a step of the line pipeline is skipped for a
 * line that holds no byte the step acts on, and scans are searches.  0
 * sends every line through every step byte by byte; only the tests
 * clear it, to show that both ways give the same bytes.
 */
extern int fast_paths;

typedef unsigned long long u64; /* a mask of sixty-four bytes, one bit a byte */

/* ---- character classes (sjis.cpp) ---- */
enum { CL_KANA = 0x01,
	CL_KPUNCT = 0x02,
	CL_LEAD = 0x04,
	CL_TRAIL = 0x08 };

extern const u8 sjis_class[256];

static inline int is_lead(int c)
{
	return sjis_class[c & 0xff] & CL_LEAD;
}

static inline int is_trail(int c)
{
	return sjis_class[c & 0xff] & CL_TRAIL;
}

/*
 * Whether byte i of s starts a character.  Every byte without the lead
 * bit ends a character (or is one), so the lead bytes just before i
 * pair up from the left: i starts a character when they are even.
 */
static inline int char_starts(const char *s, size_t i)
{
	size_t k = i;

	while (k > 0 && is_lead(s[k - 1]))
		k--;
	return ((i - k) & 1) == 0;
}

int any_high(const char *s, size_t n);	 /* a byte 0x80-0xFF among n */
int ascii_text(const char *s, size_t n); /* all n in 0x20-0x7F */
u16 char_kind(int c);			 /* 1 lead byte, 2 otherwise */
u16 last_char_kind(const char *s);
u16 disp_width(const char *s);
int line_kind(const char *s);				/* 0 empty, 1 double, 2 single, 3 mixed */
int line_kind_n(const char *s, size_t n);		/* of n bytes, no NUL among them */
unsigned kind_runs(const char *s, size_t n, int *lone); /* runs of one kind */
size_t fit_cols(const char *s, size_t n, int cols);	/* bytes of the characters that fit */
char *upcase_name(char *s);
int nth_byte_class(const char *s, int n);

/*
 * ---- the record of a line (scan.cpp) ----
 * What a line may hold.  A bit that is clear is sure: the line holds no
 * such byte, and the steps that act on it pass the line by.  A bit that
 * is set may be stale after a step changed the line; it only costs the
 * steps a look.
 */
enum {
	LR_TAB = 0x001,	   /* a tab */
	LR_CTRL = 0x002,   /* another byte below 0x20 */
	LR_HIGH = 0x004,   /* a byte 0x80 or above */
	LR_GAIJI = 0x008,  /* 0xEC, or 0xEB before 0x9F-0xFF: may start a gaiji */
	LR_MARK = 0x010,   /* 0x81, 0x84-0x87, 0xEA-0xEE: may start a reported character */
	LR_CODE = 0x020,   /* 0x84-0x86: may start a converted or NEC half-width code (exact) */
	LR_DOLLAR = 0x040, /* "$" */
	LR_BANG = 0x080,   /* "!" (the reader does not look for it) */
	LR_PAIR = 0x100,   /* two blanks together */
	LR_WIDE = 0x200,   /* the bytes of a full-width space together */
	LR_ALL = 0x3FF,
	/*
	 * Sure when set, and never among LR_ALL: the line is as the refill
	 * left it, trimmed, and its spaces are as the check's conversions of
	 * spaces would leave them.
	 */
	LR_SETTLED = 0x400,
	LR_LONE = 0x800 /* line_shape: the last byte is a lead byte alone */
};

/*
 * len is the line's length as it stands whenever a record is handed on.
 * The shape of the line (width, first, last) is known while width is 0
 * or more; a step that changes the line keeps it or sets width to -1.
 */
struct line_rec {
	size_t len;	/* bytes, without the newline */
	unsigned bits;	/* LR_ */
	int kind;	/* line_kind once checked, else -1 */
	int width;	/* disp_width when known, else -1 */
	u8 first, last; /* char_kind of the first byte, last_char_kind */
};

/*
 * 1 when the reader's walk and line_scan look at thirty-two bytes at a
 * time (AVX2), 0 sixteen; -1 until the processor is asked.  The same bits either way;
 * only the tests set it, to show that.
 */
extern int wide_scan;

void line_scan(const char *s, line_rec *r);
void line_scan_n(const char *s, size_t n, line_rec *r);		 /* up to n or a NUL; s: LINESZ */
int line_read(hfile *f, char *buf, line_rec *r);		 /* read and scanned at once, or 0 */
void line_shape(const char *s, line_rec *r);			 /* kind, width, first, last of r->len bytes */
int shape_of_kind(const char *s, line_rec *r);			 /* the same from a kind of 0-2; 0 for 3 */
void shape_of_lead(u64 lead, u64 second, size_t n, line_rec *r); /* of n bytes (1-64) by masks */

/*
 * The second bytes of the double-byte characters of a line whose lead
 * bytes are the bits of lead, the first byte the lowest bit.  A run of
 * lead bytes starts at a character start, as the byte before it ends a
 * character; in the run every other byte is a second byte, and so is
 * the byte after a run of odd length.  Adding a run's first bit to the
 * lead bytes clears the run and sets the bit after it: the runs that
 * start at even places, and their ends, fall out of one sum.
 */
static inline u64 second_bytes(u64 lead)
{
	const u64 even = 0x5555555555555555ull, odd = ~even;
	u64 starts = lead & ~(lead << 1);
	u64 from_even = lead + (starts & even), from_odd = lead + (starts & odd);
	u64 even_runs = lead & ~from_even;

	return (even_runs & odd) | (lead & ~even_runs & even) | (from_even & ~lead & odd) |
	       (from_odd & ~lead & even);
}

/*
 * ---- the masks of a short line (marks.cpp) ----
 * One bit a byte of a line of up to MK_MAX bytes, the first byte the
 * lowest bit, made in one walk, so that the steps of the refill need
 * not walk back over the line for its character starts.
 */
enum { MK_MAX = 64 };

struct line_marks {
	size_t n;   /* bytes the masks cover */
	u64 lead;   /* lead bytes */
	u64 second; /* second bytes of double-byte characters */
	u64 space;  /* blanks */
	u64 blank;  /* ASCII white space: tab, newline, VT, FF, CR, blank */
	u64 wide;   /* 0x81 with 0x40 after it: the first byte */
};

void marks_of(const char *s, size_t n, unsigned bits, line_marks *m); /* s: MK_MAX readable */
void marks_set(line_marks *m, size_t n, u64 lead, u64 space, u64 blank, u64 wide);
size_t trim_marks(char *s, line_marks *m); /* trim_end of m->n bytes */
void marks_add_newline(line_marks *m);
int respace_marks(char *s, unsigned bits, line_marks *m); /* respace_bits of m->n bytes */
void shape_marks(const line_marks *m, size_t n, line_rec *r);
size_t tabs_marks(char *s, size_t len, unsigned ts); /* expand_tabs by masks, or -1 */

/* ---- input line buffer (inbuf.cpp) ---- */
enum { LINESZ = 1024 };

extern char inbuf[LINESZ];
extern int ib_cursor; /* index of the next byte */
extern u8 article_end;
extern u32 ib_macro_lines; /* lines the refill gave the macros */
/*
 * What replaces the macros of a line that the refill read while they
 * are in scope: set by the layer above that owns them (0: none).
 */
extern void (*ib_expand)(char *line);
/*
 * The columns of the display lines a counting pass reads with ibgets
 * while it only counts them (0: not counting).  A line that fits them
 * as it stands is then not respaced: its record's width is -1 (it fits
 * whatever its characters) or what it takes at most when respaced.
 */
extern int ib_count_cols;
int bang_may_move(const char *s, size_t n); /* the check may move a "!" of the line */

int ibgetc(hfile *f);
void ibungetc(void);
void ibungetc2(int c);
void ib_reset(void);
void ibpush(const char *text);
void ib_take(char *rest);	  /* the unread bytes out, LINESZ */
void ib_append(const char *rest); /* after the unread bytes */
int ibgets(hfile *f, char *buf, int n);
int ibgets_rec(hfile *f, char *buf, int n, line_rec *r);	       /* and its record */
int ibgets_lend(hfile *f, char *buf, int n, line_rec *r, char **line); /* in place */
[[noreturn]] void line_too_long(void);				       /* the fatal long line */

/* ---- the UTF-8 output (utf8out.cpp; its writer is declared in run/run.h) ---- */
long sjis_unicode(const u8 *c, int n); /* one character of 1 or 2 bytes */
size_t put_ucs(long cp, char *o);      /* its UTF-8 form, 1 to 4 bytes */

/* ---- conversions of codes (convert.cpp) ---- */
void convert_codes(char *s);
int convert_some(char *s);	   /* convert_codes; 1 when it changed s */
unsigned nec_shown(unsigned code); /* a NEC code as the common rows show it */

/* ---- tabs and trailing blanks (blanks.cpp) ---- */
void expand_tabs(char *s);
size_t expand_tabs_n(char *s, size_t len, unsigned bits); /* by its record's bits; new length */
void trim_right(char *s);
size_t trim_end(char *s, size_t n);	    /* trim_right of n bytes; new length */
int char_cols(const u8 *p, unsigned *cols); /* bytes; screen columns added */

/* ---- ASCII and full-width spaces (spaces.cpp) ---- */
void spaces_to_wide(char *s);
void wide_to_spaces(char *s);
void lead_spaces_to_wide(char *s);
int spaces_to_wide_n(char *s, size_t n); /* of n bytes; 1 when it may have changed s */
int wide_to_spaces_n(char *s, size_t n);
void lead_spaces_mixed(char *s, size_t n);	    /* of a line of line_kind 3 */
void respace(char *s, size_t n);		    /* wide_to_spaces, lead_spaces_to_wide */
int respace_bits(char *s, size_t n, unsigned bits); /* by its record's bits; 1 unsettled */
enum { SP_PAIR = 1,
	SP_WIDE = 2 }; /* space_marks */
int space_marks(const char *s);

/* ---- line checks (check.cpp) ---- */
u16 check_line(char *s);
u16 check_rec(char *s, line_rec *r); /* r: the record of s */
u16 code_flags(unsigned code);	     /* LF_GAIJI, LF_MACHDEP or 0 */
u16 control_check(char *s);
u16 harmful_check(char *s);
u16 bang_check(char *s);

/* ---- macro-file headers (header.cpp) ---- */
void skip_macro_header(void);
int is_header_line(const char *line);
void skip_blank_lines(void);

/* ---- long lines folded, --fold (fold.cpp) ---- */
int fold_gets(hfile *f, char *buf, int *cont, line_rec *pre, int *scanned);
int fold_wide(hfile *f, char *buf, size_t len, int width);
int fold_more(hfile *f); /* the line being folded has pieces left */

/* ---- UTF-8 input, --utf8 and --sjis (utf8.cpp) ---- */
enum { UT_INPUT,
	UT_SIG,
	UT_RESPONSE };

extern int utf8_marked; /* lines that will get a warning */
extern u8 utf8_warned;	/* a /D+ value got one */
extern int utf8_values; /* the response file opened last is UTF-8 */

hfile *utf8_open(hfile *f, const char *name, int kind);
void utf8_line(hfile *f);
int utf8_to_sjis(const char *s, char *out); /* 1 when a 〓 stands in */

#endif
