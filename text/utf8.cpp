/*
 * utf8.cpp - text written in UTF-8.  An input or a signature that is
 * UTF-8 throughout and holds a character beyond ASCII (or any, with
 * --utf8) is converted to Shift-JIS as it is read, block by block, into
 * an anonymous file that everything after reads instead; so the
 * counting passes, the rewinds and the line numbers all see the
 * converted bytes.  A response file is only tested: its /D+ values are
 * converted where they are defined, its names keep their bytes.  --sjis
 * reads every file as Shift-JIS.  Each character's own Shift-JIS form
 * is utf8char.cpp's.
 */
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "run/run.h"
#include "text/text.h"
#include "text/utf8.h"

enum { BLKSZ = 64 * 1024 }; /* bytes of a file converted at a time */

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
int utf8_marked; /* marks held in either */
u8 utf8_warned;
int utf8_values;

/* =====================================================================
 * Conversion
 */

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

/* The "\n" bytes from a to b. */
static u32 lines_in(const u8 *a, const u8 *b)
{
	u32 n = 0;

	while (a < b && (a = (const u8 *)memchr(a, '\n', (size_t)(b - a)))) {
		n++;
		a++;
	}
	return n;
}

/* One conversion of a file under way. */
struct conv {
	hfile *f, *t; /* the file, its temporary (0: none yet) */
	marks *m;     /* lines that get a 〓, or 0 */
	int wide;     /* a character beyond ASCII was met */
	u32 line;     /* the line at lp */
	const u8 *lp; /* how far the block's lines are counted */
	long done;    /* bytes of f before the block */
};

/* c's line count brought up to p in the block. */
static void count_to(conv *c, const u8 *p)
{
	c->line += lines_in(c->lp, p);
	c->lp = p;
}

/*
 * The temporary of c made, with the bytes of f before the block copied
 * into it: they are ASCII, the same in either character set.
 */
static void temp_begin(conv *c)
{
	u8 buf[4096];
	long at = htell(c->f), left = c->done;

	if (!(c->t = htemp()))
		fatal_error(M_NOTEMP);
	if (!left)
		return;
	if (hseek(c->f, 0))
		fatal_error(M_READERR);
	while (left > 0) {
		size_t n = hread(buf, left < (long)sizeof buf ? (size_t)left : sizeof buf, c->f);
		if (!n)
			fatal_error(M_READERR);
		if (hwrite(buf, n, c->t) != n)
			fatal_error(M_NOTEMP);
		left -= (long)n;
	}
	if (hseek(c->f, at))
		fatal_error(M_READERR);
}

/*
 * The characters of the block from p to e converted into out (*k
 * bytes; out == 0 only tests them); what is left at the end, a
 * character cut by the block's end when more is to come, is returned.
 * A byte that is not UTF-8 sets *bad and stops there.
 */
static const u8 *conv_block(conv *c, const u8 *p, const u8 *e, int last,
    u8 *out, size_t *k, int *bad)
{
	static u8 scratch[BLKSZ + 8]; /* what a test converts into */
	size_t o = 0;
	int n;

	while (p < e) {
		u8 *w = (out ? out : scratch) + o;
		const u8 *q = fast_paths ? utf8_quick_run(p, e, &w) : p;
		if (q != p) {
			for (const u8 *a = p; a < q && !c->wide; a++)
				c->wide = *a >= 0x80;
			o = (size_t)(w - (out ? out : scratch));
			if ((p = q) == e)
				break;
		}
		if (*p < 0x80) {
			if (out)
				out[o] = *p;
			o++;
			p++;
			continue;
		}
		long cp = utf8_next_char(p, e, &n, !last);
		if (cp == -2 && !last)
			break;
		if (cp < 0) {
			count_to(c, p);
			*bad = 1;
			break;
		}
		c->wide = 1;
		if (out) {
			int geta = 0;
			o += utf8_put_sjis(cp, out + o, &geta);
			if (geta) {
				count_to(c, p);
				mark(c->m, c->line);
			}
		}
		p += n;
	}
	*k = o;
	return p;
}

/*
 * Every block of f (to a 0x1A) through conv_block: converted into the
 * temporary of c when out is given, only tested when not.  A leading
 * byte-order mark is skipped and makes the text UTF-8.  0, or -1 at a
 * byte that is not UTF-8, with c->line its line; -2 when f could not be
 * read, which is fatal under --utf8.
 */
static int conv_file(conv *c, u8 *out)
{
	static u8 in[BLKSZ + 8]; /* and a kana with a cut mark carried */
	size_t carry = 0;
	int last = 0, bad = 0;

	hclearerr(c->f);
	if (hseek(c->f, 0))
		fatal_error(M_READERR);
	while (!last) {
		size_t got = hread(in + carry, BLKSZ, c->f), len = carry + got, k;
		if (herror(c->f)) {
			if (long_set.utf8)
				fatal_error(M_READERR);
			return -2; /* the reader reports it in its place */
		}
		last = got < BLKSZ;
		const u8 *p = in, *sub = (const u8 *)memchr(in + carry, 0x1A, got);
		if (sub) {
			len = (size_t)(sub - in);
			last = 1;
		}
		if (!c->done && len >= 3 && in[0] == 0xEF && in[1] == 0xBB && in[2] == 0xBF) {
			p += 3;
			c->wide = 1;
		}
		c->lp = in;
		const u8 *rest = conv_block(c, p, in + len, last, out, &k, &bad);
		if (bad)
			return -1;
		/* made once a block shows UTF-8: one that then fails needs none */
		if (out && c->wide && !c->t)
			temp_begin(c);
		if (c->t && hwrite(out, k, c->t) != k)
			fatal_error(M_NOTEMP);
		count_to(c, rest);
		carry = (size_t)(in + len - rest);
		memmove(in, rest, carry);
		c->done += (long)(len - carry);
	}
	return 0;
}

/* The bytes of f are not UTF-8 at line: fatal under --utf8. */
static void not_utf8(const char *name, u32 line)
{
	if (!long_set.utf8)
		return;
	cur_file_name = name;
	cur_line_no = line;
	fatal_error(M_BADUTF8);
}

/*
 * Convert the UTF-8 text of f into Shift-JIS, block by block, in an
 * anonymous file, which is returned; f is closed.  Lines where a
 * character had to become 〓 are put into m.  Bytes that are not UTF-8
 * are fatal under --utf8; otherwise they, or a text of ASCII alone,
 * make f no UTF-8 text: 0 is returned, f is at its start, m is empty.
 */
static hfile *convert(hfile *f, const char *name, marks *m)
{
	static u8 out[BLKSZ + 8];
	conv c = { f, 0, m, 0, 1, 0, 0 };

	if (long_set.utf8 && !(c.t = htemp()))
		fatal_error(M_NOTEMP);
	int bad = conv_file(&c, out);
	if (bad == -1)
		not_utf8(name, c.line);
	if (bad || (!c.wide && !long_set.utf8)) {
		hclose(c.t);
		unmark(m);
		hclearerr(f);
		if (hseek(f, 0))
			fatal_error(M_READERR);
		return 0;
	}
	if (htemp_ready(c.t))
		fatal_error(M_NOTEMP);
	hclose(f);
	return c.t;
}

/*
 * The stream to read an input (kind UT_INPUT) or signature (UT_SIG)
 * from, just opened as f under name: its Shift-JIS conversion when it
 * is UTF-8 (with a note saying so) or --utf8 is given, f itself when
 * not or --sjis is.  Characters without a Shift-JIS form are warned
 * about when the line is read (utf8_line).  For a response file
 * (UT_RESPONSE) f itself, left at its start, and utf8_values says
 * whether it is UTF-8; under --utf8 bytes that are not are fatal.
 */
hfile *utf8_open(hfile *f, const char *name, int kind)
{
	for (marks &m : marked)
		if (m.f == f)
			unmark(&m);
	if (kind == UT_RESPONSE) {
		conv c = { f, 0, 0, 0, 1, 0, 0 };
		utf8_values = 0;
		if (long_set.sjis)
			return f;
		int bad = conv_file(&c, 0);
		if (bad == -1)
			not_utf8(name, c.line);
		else if (!bad)
			utf8_values = c.wide || long_set.utf8;
		hclearerr(f);
		if (hseek(f, 0))
			fatal_error(M_READERR);
		return f;
	}
	unmark(&marked[kind]);
	if (long_set.sjis)
		return f;
	marks *m = &marked[kind];
	hfile *t = convert(f, name, m);
	if (!t)
		return f;
	for (marks &o : marked)
		if (o.f == t && &o != m)
			unmark(&o);
	m->f = t;
	if (!long_set.utf8) {
		print_note(N_UTF8A);
		print_name(name);
		print_note(N_UTF8B);
	}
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
