/*
 * term.cpp - text for a locale that does not speak Shift-JIS.  When the
 * locale names another character set, a stream bound to a terminal, and
 * standard output and error when they carry messages, get every
 * Shift-JIS character converted on its way out; ASCII, and with it
 * every escape sequence, passes as it is.  An article written to a file
 * or a pipe never comes here.
 */
#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "host/host.h"
#include "host/local.h"

static int term_state;	 /* 0 not asked yet, 1 convert, -1 never */
static iconv_t term_cd;	 /* CP932 to the locale's character set */
static char bad_char[8]; /* U+FFFD there, or "?" */
static size_t bad_len;
static int term_utf8;		      /* the locale's set is UTF-8 */
static iconv_t name_cd = (iconv_t)-1; /* UTF-8 to the locale's set */

/* Character sets that are Shift-JIS already, without case, "-" or "_". */
static const char *const sjis_names[] = {
	"SHIFTJIS", "SJIS", "CP932", "WINDOWS31J", "MSKANJI"
};

/*
 * The C locale's ASCII says nothing about the terminal, so its bytes are
 * left alone too: every Japanese text would otherwise become "?".
 */
static const char *const raw_names[] = {
	"ANSIX3.41968", "ASCII", "USASCII"
};

/* Whether set is one of names, without regard to case, "-" and "_". */
static int named(const char *set, const char *const *names, size_t n)
{
	char key[64];
	size_t k = 0;

	for (; *set && k < sizeof key - 1; set++)
		if (*set != '-' && *set != '_')
			key[k++] = (char)(*set >= 'a' && *set <= 'z' ? *set - 32 : *set);
	key[k] = 0;
	for (size_t i = 0; i < n; i++)
		if (!strcmp(key, names[i]))
			return 1;
	return 0;
}

/*
 * The locale's character set into set.  A locale that is named but not
 * installed here ("ja_JP.UTF-8" on a machine with C.UTF-8 only) still
 * says in its name what the terminal speaks.  The locale is put back at
 * once: the rest of the program handles Shift-JIS bytes and must not
 * see them through another locale.
 */
static void locale_set(char *set, size_t size)
{
	const char *was = setlocale(LC_CTYPE, 0), *name = 0;
	char old[64];

	snprintf(old, sizeof old, "%s", was ? was : "C");
	set[0] = 0;
	if (setlocale(LC_CTYPE, "")) {
		snprintf(set, size, "%s", nl_langinfo(CODESET));
		setlocale(LC_CTYPE, old);
		return;
	}
	const char *vars[] = { "LC_ALL", "LC_CTYPE", "LANG" };
	for (int i = 0; i < 3 && !name; i++)
		if ((name = getenv(vars[i])) && !name[0])
			name = 0;
	if (name && (name = strchr(name, '.')))
		snprintf(set, size, "%.*s", (int)strcspn(name + 1, "@"), name + 1);
}

/* Read the locale's character set once and open the conversion. */
static int term_setup(void)
{
	char set[64];

	if (term_state)
		return term_state > 0;
	term_state = -1;
	locale_set(set, sizeof set);
	if (!set[0] || named(set, sjis_names, sizeof sjis_names / sizeof *sjis_names) ||
	    named(set, raw_names, sizeof raw_names / sizeof *raw_names))
		return 0;
	term_cd = iconv_open(set, "CP932");
	if (term_cd == (iconv_t)-1)
		return 0;
	static const char *const utf8_names[] = { "UTF8" };
	term_utf8 = named(set, utf8_names, 1);

	name_cd = iconv_open(set, "UTF-8");
	char fffd[] = "\xEF\xBF\xBD", *in = fffd, *out = bad_char;
	size_t inleft = 3, outleft = sizeof bad_char;
	bad_len = 0;
	if (name_cd != (iconv_t)-1 &&
	    iconv(name_cd, &in, &inleft, &out, &outleft) != (size_t)-1 && !inleft)
		bad_len = sizeof bad_char - outleft;
	if (!bad_len) {
		bad_char[0] = '?';
		bad_len = 1;
	}
	term_state = 1;
	return 1;
}

/* Whether text written to descriptor fd is to be converted. */
int term_wants(int fd)
{
	return isatty(fd) && term_setup();
}

/* Whether messages are to be converted on any stream. */
int term_locale(void)
{
	return term_setup();
}

/* The first byte of a double-byte character, and the bytes that end one. */
static int lead_byte(int c)
{
	return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

static int trail_byte(int c)
{
	return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

/* each character's form as converted once, by its code; 0: not yet */
static u8 seen_len[0x10000];
static char seen[0x10000][4];

/*
 * One non-ASCII character (one byte, or a lead and a trail byte) of
 * that code into out, which has room for 16 bytes, converted; its
 * length there.  What does not convert, and the user-defined area
 * F040-F9FC that the locale has no glyph for, is U+FFFD.
 */
static size_t __attribute__((noinline)) convert_char(const u8 *c, size_t n, unsigned code, char *out)
{
	char *in = (char *)c, *o = out;
	size_t inleft = n, outleft = 16;

	if (n == 2 && c[0] >= 0xF0 && c[0] <= 0xF9)
		inleft = 0;
	else if (iconv(term_cd, &in, &inleft, &o, &outleft) == (size_t)-1)
		iconv(term_cd, 0, 0, 0, 0);
	if (inleft || o == out) {
		memcpy(out, bad_char, bad_len);
		o = out + bad_len;
	}
	size_t len = (size_t)(o - out);
	if (len <= sizeof seen[0]) {
		memcpy(seen[code], out, len);
		seen_len[code] = (u8)len;
	}
	return len;
}

/* convert_char, from the forms already converted where it can. */
static inline size_t put_char(const u8 *c, size_t n, char *out)
{
	unsigned code = n == 2 ? (unsigned)c[0] << 8 | c[1] : c[0];

	if (seen_len[code]) {
		memcpy(out, seen[code], 4);
		return seen_len[code];
	}
	return convert_char(c, n, code, out);
}

/*
 * The bytes from *pp to end converted into out, which has room for
 * size bytes, until they are all done or out has less than 32 bytes of
 * room left; *pp moved past what was done, the length written.  A lead
 * byte that ends the text waits in *lead for the next write; a lead
 * byte followed by a byte that cannot end a character is shown as
 * U+FFFD and the byte after it stands on its own.
 */
static size_t convert_run(int *lead, const u8 **pp, const u8 *end, char *out, size_t size)
{
	const u8 *p = *pp;
	size_t len = 0;

	while (p < end && len <= size - 32) {
		if (*lead) {
			u8 c[2] = { (u8)*lead, *p };
			*lead = 0;
			if (trail_byte(*p)) {
				len += put_char(c, 2, out + len);
				p++;
			} else {
				memcpy(out + len, bad_char, bad_len);
				len += bad_len;
			}
			continue;
		}
		if (*p < 0x80) {
			/* a run of ASCII as it is, as much as out takes */
			size_t room = size - len;
			const u8 *stop = (size_t)(end - p) < room ? end : p + room;
			while (stop - p >= 8) {
				/* eight bytes at a time while none is beyond ASCII */
				unsigned long long w;
				memcpy(&w, p, 8);
				if (w & 0x8080808080808080ULL)
					break;
				memcpy(out + len, &w, 8);
				len += 8;
				p += 8;
			}
			while (p < stop && *p < 0x80)
				out[len++] = (char)*p++;
			continue;
		}
		if (!lead_byte(*p))
			len += put_char(p++, 1, out + len);
		else if (p + 1 < end && trail_byte(p[1])) {
			/* a whole character: no wait in *lead */
			len += put_char(p, 2, out + len);
			p += 2;
		} else
			*lead = *p++;
	}
	*pp = p;
	return len;
}

/*
 * The last texts converted that did not begin in ASCII, as they came
 * and as they went out, and the lead byte left waiting after each.  A
 * dirty file's messages differ in their ASCII beginning alone (a name
 * and a line number) and are converted once.
 */
static struct memo {
	u8 in[256];
	char out[sizeof in * 16 + 32];
	size_t nin, nout;
	int lead;
} memos[4];
static unsigned memo_next; /* the one to take a new text */

/* The converted form of the r bytes at q, as memos hold it. */
static const struct memo *memo_of(const u8 *q, size_t r)
{
	for (const struct memo *m = memos; m < memos + 4; m++)
		if (m->nin == r && !memcmp(q, m->in, r))
			return m;
	struct memo *m = &memos[memo_next++ % 4];
	const u8 *at = q;
	m->lead = 0;
	m->nout = convert_run(&m->lead, &at, q + r, m->out, sizeof m->out);
	memcpy(m->in, q, r);
	m->nin = r;
	return m;
}

/* Write n bytes of Shift-JIS text to f, converted (convert_run). */
int term_write(hfile *f, const char *s, size_t n)
{
	const u8 *p = (const u8 *)s, *end = p + n, *q = p;
	char buf[1024];

	for (unsigned long long w; end - q >= 8; q += 8) {
		memcpy(&w, q, 8);
		if (w & 0x8080808080808080ULL)
			break;
	}
	while (q < end && *q < 0x80)
		q++;
	size_t k = (size_t)(q - p), r = (size_t)(end - q);
	if (!f->lead && r && r <= sizeof memos[0].in) {
		const struct memo *m = memo_of(q, r);
		f->lead = m->lead;
		if (k + m->nout <= sizeof buf) {
			memcpy(buf, p, k);
			memcpy(buf + k, m->out, m->nout);
			return hn_write(f, buf, k + m->nout);
		}
		return (k && hn_write(f, s, k)) || hn_write(f, m->out, m->nout) ? -1 : 0;
	}
	while (p < end) {
		size_t len = convert_run(&f->lead, &p, end, buf, sizeof buf);
		if (hn_write(f, buf, len))
			return -1;
	}
	return 0;
}

/*
 * Whether the file name s goes out as UTF-8: the name, as the system
 * keeps it, is UTF-8 beyond ASCII (a Shift-JIS name is almost never
 * that), without control bytes.  A locale of UTF-8 takes it as it is,
 * another one converted (term_name).
 */
int term_name_raw(const char *s)
{
	const u8 *p = (const u8 *)s, *end = p + strlen(s);
	int wide = 0, n;

	if (term_state <= 0)
		return 0;
	/* a name of ASCII alone is no UTF-8 beyond it */
	const u8 *q = p;
	while (q < end && *q < 0x80)
		q++;
	if (q == end)
		return 0;
	while (p < end) {
		long c = hutf8_char(p, end, &n);
		if (c < 0 || (n == 1 && c < 0x20))
			return 0;
		wide |= n > 1;
		p += n;
	}
	return wide;
}

/*
 * The UTF-8 name s (as term_name_raw tells) written to f in the locale's
 * set; a character the set lacks is U+FFFD there, or "?".  0 or -1.
 */
int term_name(hfile *f, const char *s)
{
	if (term_utf8)
		return hn_write(f, s, strlen(s));
	char buf[1024], *in = (char *)s;
	size_t inleft = strlen(s);
	iconv(name_cd, 0, 0, 0, 0);
	while (inleft) {
		char *out = buf;
		size_t outleft = sizeof buf;
		size_t r = iconv(name_cd, &in, &inleft, &out, &outleft);
		if (hn_write(f, buf, (size_t)(out - buf)))
			return -1;
		if (r == (size_t)-1 && errno != E2BIG) {
			int n;
			hutf8_char((const u8 *)in, (const u8 *)in + inleft, &n);
			in += n;
			inleft -= (size_t)n;
			if (hn_write(f, bad_char, bad_len))
				return -1;
		}
	}
	return 0;
}

/* A lead byte still waiting when the stream is closed is shown alone. */
int term_end(hfile *f)
{
	if (!f->lead)
		return 0;
	f->lead = 0;
	return hn_write(f, bad_char, bad_len);
}
