/*
 * page.cpp - the preview page: every output of the run as the PC-98's
 * 80-column screen shows it, in one HTML file of UTF-8 that needs
 * nothing else (no script, no font, no picture).  Each character stands
 * in cells of its own, placed by position on a grid of 80 a row, so the
 * layout is the same whatever font the browser has.  A physical line
 * is cut into rows as the host counts them: 80 host columns a row, a
 * change between half- and full-width costing two that the screen does
 * not show.
 */
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "preview/preview.h"
#include "run/run.h"
#include "text/text.h"

enum {
	ROW = 80, /* host columns of a screen row */
	CW = 10,
	CH = 22,    /* a cell, in pixels */
	GUTTER = 92 /* the row and line numbers before the grid */
};

static hfile *page;
static int *target;		  /* each warning: its display line, or -1 */
static int *first_msg, *next_msg; /* each display line's warnings, chained */
static unsigned *src_row;	  /* each display line: the row it begins in */

/* A character of a physical line: its bytes, row and first cell. */
struct pv_char {
	size_t at;
	int n, row, cell;
};
static pv_char *chars;
static size_t char_room;

/* =====================================================================
 * Writing
 */

/* A text to the page, as it is. */
static void put(const char *s)
{
	hwrite(s, strlen(s), page);
}

/* A formatted text to the page: numbers and names of ids. */
static void putf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static void putf(const char *fmt, ...)
{
	char buf[512];
	va_list ap;

	va_start(ap, fmt);
	vsnprintf(buf, sizeof buf, fmt, ap);
	va_end(ap);
	put(buf);
}

/* A Unicode character, escaped where HTML needs it. */
static void put_cp(long cp)
{
	char b[8];

	switch (cp) {
	case '&': put("&amp;"); return;
	case '<': put("&lt;"); return;
	case '>': put("&gt;"); return;
	case '"': put("&quot;"); return;
	}
	if (cp < 0x20 || cp == 0x7F)
		cp = 0xFFFD;
	b[put_ucs(cp, b)] = 0;
	put(b);
}

/* The character of n bytes at s (Shift-JIS) as Unicode. */
static long char_cp(const char *s, int n)
{
	if (n == 1 && is_lead((u8)s[0]))
		return 0xFFFD; /* a lead byte alone */
	return sjis_unicode((const u8 *)s, n);
}

/* The length of the character at s, of the n bytes left. */
static int char_len(const char *s, size_t n)
{
	return is_lead((u8)s[0]) && n > 1 ? 2 : 1;
}

/*
 * The screen cells of the character of k bytes at s: a double-byte one
 * takes two, but the NEC half-width characters and ruled lines (rows 9
 * to 11) take one, as on the PC-98 when /CH and /CA keep them; the host
 * still counts their two bytes.
 */
static int char_cells(const char *s, int k)
{
	unsigned code = k == 2 ? (u8)s[0] << 8 | (u8)s[1] : 0;

	return k == 2 && (code < 0x8540 || code > 0x869E) ? 2 : 1;
}

/* A text of the program, Shift-JIS, escaped. */
static void put_sjis(const char *s)
{
	for (size_t n = strlen(s); n;) {
		int k = char_len(s, n);
		put_cp(char_cp(s, k));
		s += k;
		n -= (size_t)k;
	}
}

/* A file name: as it is when it is UTF-8, else read as Shift-JIS. */
static void put_name(const char *s)
{
	const u8 *p = (const u8 *)s, *end = p + strlen(s);
	int n;

	for (const u8 *q = p; q < end; q += n)
		if (hutf8_char(q, end, &n) < 0) {
			put_sjis(s);
			return;
		}
	while (p < end) {
		long cp = hutf8_char(p, end, &n);
		put_cp(cp);
		p += n;
	}
}

static const char style[] =
    "body{font-family:sans-serif;margin:1em;background:#f4f4f0;color:#111}"
    "h1{font-size:1.3em}h2{font-size:1.1em;margin:1.5em 0 .2em}"
    ".figs{margin:.2em 0 .6em}"
    ".screen{position:relative;background:#000;padding:4px 0;width:1300px}"
    ".row{position:relative;height:22px;width:1300px}"
    ".rn,.ln{position:absolute;top:0;width:40px;height:22px;line-height:22px;"
    "text-align:right;color:#8a8;font:12px monospace}"
    ".rn{left:0}.ln{left:44px}"
    ".g{position:absolute;top:0;left:92px;width:800px;height:22px;background:#0b0b14}"
    ".title .g{background:#13233a}.title .ln{color:#6cf}"
    ".warn .g{background:#3a1a10}.cont .rn{color:#f66}"
    ".c{position:absolute;top:0;width:10px;height:22px;line-height:22px;"
    "text-align:center;overflow:hidden;white-space:pre;color:#e8e8e8;"
    "font-size:16px;font-family:monospace}"
    ".c.w{width:20px}.c.sp{background:#16162a}"
    ".c.ng{background:#b00;color:#fff}"
    ".mk{position:absolute;top:0;left:896px;color:#fc6;text-decoration:none;"
    "font:bold 14px/22px sans-serif}"
    ".ms{position:absolute;top:0;left:912px;height:22px;line-height:22px;"
    "white-space:nowrap;color:#fc6;font-size:13px}"
    ".tl{position:absolute;top:0;left:912px;line-height:22px;color:#6cf;font-size:13px}"
    ".warns li{margin:.2em 0}";

/* =====================================================================
 * Warnings to display lines
 */

/* The end of output f's bytes in the log. */
static size_t file_end(size_t f)
{
	return f + 1 < pv.nfile ? pv.file[f + 1].at : pv.len;
}

/*
 * The display line that warning m belongs to, or -1: the one written
 * with it, or for a warning printed as its line was read, the first
 * line of that file and number written after it in the same output.
 */
static int find_target(size_t m)
{
	const pv_note *w = &pv.msg[m];
	size_t lo = 0, hi = pv.nsrc, end = file_end(w->out);

	if (w->src >= 0)
		return w->src;
	if (w->loose)
		return -1;
	while (lo < hi) {
		size_t mid = lo + (hi - lo) / 2;
		if (pv.src[mid].at < w->at)
			lo = mid + 1;
		else
			hi = mid;
	}
	for (size_t i = lo; i < pv.nsrc && pv.src[i].at < end; i++)
		if (pv.src[i].file == w->file && pv.src[i].line == w->line)
			return (int)i;
	return -1;
}

/* Each warning's display line, and each line's warnings in a chain. */
static void link_warnings(void)
{
	target = (int *)malloc((pv.nmsg + 1) * sizeof *target);
	next_msg = (int *)malloc((pv.nmsg + 1) * sizeof *next_msg);
	first_msg = (int *)malloc((pv.nsrc + 1) * sizeof *first_msg);
	src_row = (unsigned *)calloc(pv.nsrc + 1, sizeof *src_row);
	if (!target || !next_msg || !first_msg || !src_row)
		fatal_error(M_NOMEM);
	for (size_t i = 0; i < pv.nsrc; i++)
		first_msg[i] = -1;
	for (size_t m = 0; m < pv.nmsg; m++)
		target[m] = find_target(m);
	/* chained from the last, so that each chain runs in print order */
	for (size_t m = pv.nmsg; m-- > 0;) {
		next_msg[m] = -1;
		if (target[m] < 0)
			continue;
		next_msg[m] = first_msg[target[m]];
		first_msg[target[m]] = (int)m;
	}
}

/* =====================================================================
 * Rows
 */

/*
 * Cut the physical line [b, e) of the log into rows: the characters
 * into chars, with their row and first cell; the number of rows.  The
 * host counts the line's columns on from its start, the two of a change
 * of kind between two characters included, and each 80 make a row: a
 * change that still fits ends its row, one past the end begins the
 * next, and a character that does not fit whole begins the next.
 */
static int cut_rows(size_t b, size_t e, size_t *count)
{
	int col = 0, cell = 0, row = 0, prev = 0;
	size_t n = 0;

	for (size_t i = b; i < e;) {
		int k = char_len(pv.log + i, e - i), kind = k == 2 ? 1 : 2;
		int change = prev && prev != kind ? 2 : 0;
		if (col + change + k > ROW) {
			row++;
			cell = 0;
			col = col + change > ROW ? col + change - ROW : 0;
			change = 0;
		}
		if (n == char_room) {
			char_room = char_room ? char_room * 2 : 256;
			chars = (pv_char *)realloc(chars, char_room * sizeof *chars);
			if (!chars)
				fatal_error(M_NOMEM);
		}
		chars[n].at = i;
		chars[n].n = k;
		chars[n].row = row;
		chars[n].cell = cell;
		n++;
		col += change + k;
		cell += char_cells(pv.log + i, k);
		prev = kind;
		i += (size_t)k;
	}
	*count = n;
	return row + 1;
}

/*
 * One character in its cells.  A lead byte with a byte after it that
 * cannot end a character takes the two cells the host counts: U+FFFD in
 * the first, that byte as it stands alone in the second.
 */
static void put_char(const pv_char *c)
{
	const char *s = pv.log + c->at;

	if (c->n == 2 && !is_trail((u8)s[1])) {
		pv_char a = { c->at, 1, c->row, c->cell }, b = { c->at + 1, 1, c->row, c->cell + 1 };
		put_char(&a);
		put_char(&b);
		return;
	}
	u16 bad = c->n == 2 ? code_flags((u8)s[0] << 8 | (u8)s[1]) : 0;
	int space = (c->n == 1 && s[0] == ' ') ||
		    (c->n == 2 && (u8)s[0] == 0x81 && (u8)s[1] == 0x40);

	putf("<span class=\"c%s%s%s\" style=\"left:%dpx\"", char_cells(s, c->n) == 2 ? " w" : "",
	    space ? " sp" : "", bad ? " ng" : "", c->cell * CW);
	if (bad == LF_GAIJI)
		put(" title=\"gaiji\"");
	else if (bad)
		put(" title=\"machine-dependent\"");
	put(">");
	put_cp(char_cp(s, c->n));
	put("</span>");
}

/*
 * The rows of the physical line [b, e) of output f: row numbers from
 * *rown, the physical line number ln, every display line from *src on
 * marked with its warnings.
 */
static void put_line(size_t f, size_t b, size_t e, unsigned ln, unsigned *rown,
    size_t *src)
{
	size_t n;
	int rows = cut_rows(b, e, &n);
	size_t c = 0;

	for (int r = 0; r < rows; r++) {
		size_t rb = c < n && chars[c].row == r ? chars[c].at : (r ? e : b);
		size_t ce = c;
		while (ce < n && chars[ce].row == r)
			ce++;
		size_t re = ce < n ? chars[ce].at : e + 1;
		/* the display lines that begin in this row */
		size_t s0 = *src, s1 = s0;
		while (s1 < pv.nsrc && pv.src[s1].at < re)
			s1++;
		int title = 0, warned = 0;
		/* a display line that goes on from the row before: the screen breaks it */
		int cont = s0 > 0 && pv.src[s0 - 1].at >= b && pv.src[s0 - 1].at < rb &&
			   (s0 == s1 || pv.src[s0].at > rb);
		for (size_t s = s0; s < s1; s++) {
			src_row[s] = *rown;
			title |= pv.src[s].title && pv.src[s].at >= rb;
			warned |= first_msg[s] >= 0;
		}
		putf("<div class=\"row%s%s%s\" id=\"f%zur%u\">", title ? " title" : "",
		    warned ? " warn" : "", cont ? " cont" : "", f + 1, *rown);
		putf("<span class=\"rn\">%u</span><span class=\"ln\">", *rown);
		if (r == 0)
			putf("%u", ln);
		put("</span><span class=\"g\">");
		for (; c < ce; c++)
			put_char(&chars[c]);
		put("</span>");
		if (warned) {
			/* the mark names every warning of the row, links to the first */
			int first = -1;
			for (size_t s = s0; s < s1 && first < 0; s++)
				first = first_msg[s];
			putf("<a class=\"mk\" href=\"#f%zum%d\" title=\"", f + 1, first);
			for (size_t s = s0; s < s1; s++)
				for (int m = first_msg[s]; m >= 0; m = next_msg[m]) {
					if (m != first)
						put(" / ");
					put_sjis(pv.msg[m].text);
				}
			/* and again beside the row, readable without a pointer */
			put("\">!</a><span class=\"ms\">");
			if (title)
				put("title: ");
			for (size_t s = s0; s < s1; s++)
				for (int m = first_msg[s]; m >= 0; m = next_msg[m]) {
					put_sjis(pv.msg[m].text);
					put(" ");
				}
			put("</span>");
		} else if (title)
			put("<span class=\"tl\">title</span>");
		put("</div>\n");
		(*rown)++;
		*src = s1;
	}
}

/* =====================================================================
 * Files
 */

/*
 * The rows of the physical line [b, e) that go on with a display line
 * begun in the row before, the display lines from *src on; *src is left
 * at the first display line of the next physical line.
 */
static unsigned broken_rows(size_t b, size_t e, size_t *src)
{
	size_t n, s = *src;
	unsigned k = 0;
	int seen = 0;

	cut_rows(b, e, &n);
	for (size_t c = 1; c < n; c++) {
		if (chars[c].row == chars[c - 1].row)
			continue;
		for (; s < pv.nsrc && pv.src[s].at < chars[c].at; s++)
			seen |= pv.src[s].at >= b;
		if (seen && (s == pv.nsrc || pv.src[s].at != chars[c].at))
			k++;
	}
	while (s < pv.nsrc && pv.src[s].at <= e)
		s++;
	*src = s;
	return k;
}

/*
 * The header of output f: its name, lines, rows, the rows that break a
 * display line, and its articles' figures.
 */
static void put_header(size_t f, unsigned lines, unsigned rows, unsigned broken)
{
	const pv_out *o = &pv.file[f];

	put("<h2>");
	put_name(strcmp(o->name, "-") ? o->name : "standard output");
	put("</h2>\n<p class=\"figs\">");
	if (o->state == PV_CHECKED)
		put("Not written (--check): what the run would write. ");
	else if (o->state == PV_KEPT)
		put("Not written: the older file was kept. ");
	putf("%u physical lines, %u screen rows (each row: its number, then"
	     " its physical line's)",
	    lines, rows);
	if (broken)
		putf("; %u rows continue a display line the screen broke (their"
		     " numbers in red)",
		    broken);
	size_t last = f + 1 < pv.nfile ? pv.file[f + 1].art : pv.nart;
	if (last < o->art + 1)
		last = o->art + 1;
	for (size_t a = o->art; a < last && a < pv.nart; a++) {
		putf("; Total Lines: Title + %lu, Total Error(s): %u, Status: ",
		    (unsigned long)pv.art[a].lines, pv.art[a].errors);
		put_sjis(summary_face(pv.art[a].errors));
	}
	put("</p>\n");
}

/* Output f whole: header, screen, and the list of its warnings. */
static void put_file(size_t f, size_t *src)
{
	size_t b = pv.file[f].at, e = file_end(f), s = *src;
	unsigned lines = 0, rows = 0, broken = 0, rown = 1, ln = 1;

	/* the figures first: lines, rows and broken rows */
	for (size_t i = b; i < e;) {
		const char *nl = (const char *)memchr(pv.log + i, '\n', e - i);
		size_t le = nl ? (size_t)(nl - pv.log) : e, n;
		lines++;
		rows += (unsigned)cut_rows(i, le, &n);
		broken += broken_rows(i, le, &s);
		i = le + 1;
	}
	put_header(f, lines, rows, broken);
	putf("<div class=\"screen\" id=\"f%zu\">\n", f + 1);
	for (size_t i = b; i < e; ln++) {
		const char *nl = (const char *)memchr(pv.log + i, '\n', e - i);
		size_t le = nl ? (size_t)(nl - pv.log) : e;
		put_line(f, i, le, ln, &rown, src);
		i = le + 1;
	}
	put("</div>\n<ol class=\"warns\">\n");
	for (size_t m = 0; m < pv.nmsg; m++) {
		if (pv.msg[m].out != f)
			continue;
		putf("<li id=\"f%zum%zu\">", f + 1, m);
		if (target[m] >= 0) {
			unsigned r = src_row[target[m]];
			putf("<a href=\"#f%zur%u\">row %u</a>: ", f + 1, r, r);
		}
		put_name(pv.msg[m].file);
		putf("(%lu) : ", (unsigned long)pv.msg[m].line);
		put_sjis(pv.msg[m].text);
		put("</li>\n");
	}
	put("</ol>\n");
}

/*
 * Write the page to path: a new file in place of any older one, never
 * a file the run read or wrote.
 */
void pv_write(const char *path)
{
	for (size_t f = 0; f < pv.nfile; f++)
		if (strcmp(pv.file[f].name, "-") && hsame_file(path, pv.file[f].name))
			fatal_error(M_SAMEFILE);
	for (size_t s = 0; s < pv.nsrc; s++)
		if (hsame_file(path, pv.src[s].file))
			fatal_error(M_SAMEFILE);
	if (!(page = hopen_out(path)))
		fatal_error(M_OUTOPEN);
	link_warnings();
	put("<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
	    "<title>moxel preview</title>\n<style>");
	put(style);
	put("</style>\n</head>\n<body>\n<h1>moxel preview: the PC-98 screen, 80 columns</h1>\n");
	size_t src = 0;
	for (size_t f = 0; f < pv.nfile; f++)
		put_file(f, &src);
	put("</body>\n</html>\n");
	if (hclose(page))
		fatal_error(M_OUTERR);
}
