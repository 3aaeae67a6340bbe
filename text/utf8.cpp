/*
 * utf8.cpp - text written in UTF-8.  With --utf8 an input, the signature
 * or a response file is converted to Shift-JIS as a whole when it is
 * opened, into an anonymous file that everything after reads instead;
 * so the counting passes, the rewinds and the line numbers all see the
 * converted bytes.  Without --utf8 an input that looks like UTF-8 gets
 * a note.
 */
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "settings/settings.h"
#include "text/text.h"

enum {
	HINTSZ = 4096,		/* bytes of an input looked at for the note */
	NONE = 0xFFFF,		/* sjis_cache: no Shift-JIS form */
	GETA = 0x81AC		/* 〓, in place of a character without one */
};

/*
 * Characters that editors write for the Shift-JIS symbols in more than
 * one way, each with the symbol it stands for, whatever iconv's table.
 */
static const struct {
	u16 cp, sjis;
} alternates[] = {
	{ 0x00A2, 0x8191 },	/* CENT SIGN: ¢ */
	{ 0x00A3, 0x8192 },	/* POUND SIGN: £ */
	{ 0x00AC, 0x81CA },	/* NOT SIGN: ¬ */
	{ 0x2014, 0x815C },	/* EM DASH: ― */
	{ 0x2015, 0x815C },	/* HORIZONTAL BAR: ― */
	{ 0x2016, 0x8161 },	/* DOUBLE VERTICAL LINE: ∥ */
	{ 0x2212, 0x817C },	/* MINUS SIGN: － */
	{ 0x301C, 0x8160 },	/* WAVE DASH: ～ */
	{ 0xFF5E, 0x8160 },	/* FULLWIDTH TILDE: ～ */
};

/* Shift-JIS codes of the BMP as looked up so far; 0 not yet, NONE none. */
static u16 sjis_cache[0x10000];

/*
 * Lines of the converted input and signature that hold a 〓 put in
 * place of a character, in rising order, for the warning when the
 * input line buffer reads them.
 */
struct marks {
	hfile *f;
	u32 *line;
	size_t n, room;
};
static marks marked[2];
int utf8_marked;		/* marks held in either */
u8 utf8_warned;

/* =====================================================================
 * Conversion
 */

/* The Shift-JIS code of a character beyond ASCII; NONE when it has none. */
static unsigned sjis_code(long cp)
{
	u8 b[2];
	int n;

	for (size_t i = 0; i < sizeof alternates / sizeof alternates[0]; i++)
		if (alternates[i].cp == cp)
			return alternates[i].sjis;
	if (cp > 0xFFFF)
		return NONE;		/* Shift-JIS has nothing beyond the BMP */
	if (sjis_cache[cp])
		return sjis_cache[cp];
	n = hsjis_of((unsigned long)cp, b);
	if (n < 0)
		fatal_error(M_NOCONV);
	sjis_cache[cp] = n == 2 ? (u16)(b[0] << 8 | b[1]) : n == 1 ? b[0] : (u16)NONE;
	return sjis_cache[cp];
}

/* The bytes of f as text (CR dropped, up to a 0x1A), in *len bytes. */
static u8 *slurp(hfile *f, size_t *len)
{
	size_t n = 0, room = 4096;
	u8 *buf = (u8 *)malloc(room);
	int c;

	if (!buf)
		fatal_error(M_NOMEM);
	while ((c = hgetc(f)) >= 0) {
		if (n == room) {
			u8 *more = (u8 *)realloc(buf, room *= 2);
			if (!more)
				fatal_error(M_NOMEM);
			buf = more;
		}
		buf[n++] = (u8)c;
	}
	if (herror(f))
		fatal_error(M_READERR);
	*len = n;
	return buf;
}

/* Add line to the marks m, once. */
static void mark(marks *m, u32 line)
{
	if (m->n && m->line[m->n - 1] == line)
		return;
	if (m->n == m->room) {
		size_t room = m->room ? m->room * 2 : 16;
		u32 *more = (u32 *)realloc(m->line, room * sizeof *more);
		if (!more)
			fatal_error(M_NOMEM);
		m->line = more;
		m->room = room;
	}
	m->line[m->n++] = line;
	utf8_marked++;
}

static void unmark(marks *m)
{
	utf8_marked -= (int)m->n;
	free(m->line);
	m->line = 0;
	m->n = m->room = 0;
	m->f = 0;
}

/*
 * Convert the UTF-8 text of f into Shift-JIS in an anonymous file,
 * which is returned; f is closed.  A leading byte-order mark is
 * skipped.  Lines where a character had to become 〓 are put into m.
 * Bytes that are not UTF-8 are fatal, named by their line.
 */
static hfile *convert(hfile *f, const char *name, marks *m)
{
	size_t len, k = 0;
	u8 *src = slurp(f, &len), *dst;
	const u8 *p = src, *end = src + len;
	u32 line = 1;
	int n;

	if (len >= 3 && src[0] == 0xEF && src[1] == 0xBB && src[2] == 0xBF)
		p += 3;
	/* a character never grows: 2 to 4 bytes become 1 or 2 */
	if (!(dst = (u8 *)malloc(len + 1)))
		fatal_error(M_NOMEM);
	while (p < end) {
		long cp = hutf8_char(p, end, &n);
		if (cp < 0) {
			cur_file_name = name;
			cur_line_no = line;
			fatal_error(M_BADUTF8);
		}
		p += n;
		if (cp < 0x80) {
			dst[k++] = (u8)cp;
			if (cp == '\n')
				line++;
			continue;
		}
		unsigned code = sjis_code(cp);
		if (code == NONE) {
			code = GETA;
			mark(m, line);
		}
		if (code > 0xFF)
			dst[k++] = (u8)(code >> 8);
		dst[k++] = (u8)code;
	}
	hfile *t = htemp();
	if (!t || hwrite(dst, k, t) != k || hflush(t) || hseek(t, 0))
		fatal_error(M_READERR);
	free(src);
	free(dst);
	hclose(f);
	return t;
}

/* 1 when the first bytes of f are UTF-8 holding a character beyond ASCII. */
static int looks_utf8(hfile *f)
{
	u8 buf[HINTSZ];
	size_t len = hread(buf, sizeof buf, f);
	const u8 *p = buf, *end = buf + len;
	int n, wide = 0;

	if (memchr(buf, 0x1A, len))
		end = (const u8 *)memchr(buf, 0x1A, len);
	while (p < end) {
		long cp = hutf8_char(p, end, &n);
		if (cp == -2 && len == sizeof buf)
			return 1;	/* begun well, cut where the look ends */
		if (cp < 0)
			return 0;
		wide |= n > 1;
		p += n;
	}
	return wide;
}

/*
 * The stream to read an input (kind UT_INPUT), signature (UT_SIG) or
 * response file (UT_RESPONSE) from, just opened as f under name: with
 * --utf8 its Shift-JIS conversion; otherwise f itself, after a note
 * when an input looks like UTF-8.  Characters without a Shift-JIS form
 * are warned about as a response file is converted, and in the other
 * files when the line is read (utf8_line).
 */
hfile *utf8_open(hfile *f, const char *name, int kind)
{
	marks resp = {};

	for (marks &m : marked)
		if (m.f == f)
			unmark(&m);
	if (kind != UT_RESPONSE)
		unmark(&marked[kind]);
	if (!long_set.utf8) {
		if (kind == UT_INPUT) {
			int hint = looks_utf8(f);
			hclearerr(f);
			hseek(f, 0);
			if (hint) {
				print_note(N_UTF8A);
				print_name(name);
				print_note(N_UTF8B);
			}
		}
		return f;
	}
	marks *m = kind == UT_RESPONSE ? &resp : &marked[kind];
	hfile *t = convert(f, name, m);
	for (marks &o : marked)
		if (o.f == t)
			unmark(&o);
	if (kind != UT_RESPONSE) {
		m->f = t;
		return t;
	}
	const char *fname = cur_file_name;
	u32 fline = cur_line_no;
	cur_file_name = name;
	for (size_t i = 0; i < resp.n; i++) {
		cur_line_no = resp.line[i];
		report_error(M_NOSJIS);
		utf8_warned = 1;
	}
	cur_file_name = fname;
	cur_line_no = fline;
	unmark(&resp);
	return t;
}

/*
 * Called by the refill for every line it reads from f: the warning for
 * a line where a character became 〓, under the line's name and number.
 */
void utf8_line(hfile *f)
{
	for (marks &m : marked) {
		if (m.f != f || !m.n)
			continue;
		size_t lo = 0, hi = m.n;
		while (lo < hi) {
			size_t mid = (lo + hi) / 2;
			if (m.line[mid] < cur_line_no)
				lo = mid + 1;
			else
				hi = mid;
		}
		if (lo < m.n && m.line[lo] == cur_line_no)
			report_error(M_NOSJIS);
	}
}
