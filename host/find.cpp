/*
 * find.cpp - find first and find next: "*" and "?" in the last piece of
 * a name, without regard to case, the matches sorted by name.  A UTF-8
 * pattern and name are matched character by character, others as
 * Shift-JIS.
 */
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "host/host.h"
#include "host/local.h"

/* dir "/" name into out (PATHSZ bytes); -1 when it does not fit. */
int hn_join_path(char *out, const char *dir, const char *name)
{
	size_t a = strlen(dir), b = strlen(name);

	if (a + 1 + b >= PATHSZ)
		return -1;
	memcpy(out, dir, a);
	out[a] = '/';
	memcpy(out + a + 1, name, b + 1);
	return 0;
}

/*
 * Whether name matches pat.  "*" takes any characters, "?" one byte or,
 * where a name part (base or extension) has ended, nothing; a lead byte
 * without a byte after it that can end a character stands alone; an
 * extension of only wildcards (or none, "*.") matches a name without one
 * (noext), so "*.*" and "README.*" take "README".  ASCII letters compare
 * without regard to case, double-byte characters exactly; a "?" that
 * takes the first byte of one leaves the name at its second byte, which
 * then compares exactly and is taken by "*" alone.
 *
 * Every place in the pattern that the name so far can have reached is
 * kept, with whether the name stands at a second byte there, row by row
 * along the name: time in name times pattern, however many "*" there
 * are.  A step takes one byte or two, so three rows are enough.
 */
static int match_at(const char *pat, const char *name, int noext)
{
	static u8 row[3][PATHSZ + 1]; /* bit 0: at a character, bit 1: at its second byte */
	int np = (int)strlen(pat), nn = (int)strlen(name), last = -1;

	if (np >= PATHSZ)
		return 0;
	for (int k = 0; k < np; k++)
		if (pat[k] != '*' && pat[k] != '?')
			last = k;
	memset(row[0], 0, (size_t)np + 1);
	memset(row[1], 0, (size_t)np + 1);
	row[0][0] = 1;
	for (int i = 0; i <= nn; i++) {
		u8 *cur = row[i % 3], *n1 = row[(i + 1) % 3], *n2 = row[(i + 2) % 3];
		int b = (u8)name[i];
		memset(n2, 0, (size_t)np + 1);
		for (int k = 0; k <= np; k++) {
			for (int mid = 0; mid < 2; mid++) {
				if (!(cur[k] & (1 << mid)))
					continue;
				int c = (u8)pat[k];
				int whole = !mid && hn_lead((char)b) && hn_trail(name[i + 1]);
				if (!c) {
					if (!b)
						return 1;
				} else if (c == '*') {
					cur[k + 1] |= (u8)(1 << mid);
					if (b)
						(whole ? n2 : n1)[k] |= 1;
				} else if (c == '?') {
					if (!b || (b == '.' && !mid))
						cur[k + 1] |= (u8)(1 << mid);
					if (b)
						n1[k + 1] |= (u8)(whole ? 2 : 1);
				} else if (!b) {
					if (c == '.' && noext && k + 1 > last)
						return 1;
				} else if (!mid && hn_lead((char)c) && hn_trail(pat[k + 1])) {
					if (c == b && pat[k + 1] == name[i + 1])
						n2[k + 2] |= 1;
				} else if (mid ? c == b : hn_fold((char)c) == hn_fold((char)b))
					n1[k + 1] |= 1;
			}
		}
	}
	return 0;
}

/* The characters of the UTF-8 text s into c, ASCII letters upper-cased; how many. */
static int utf8_chars(const char *s, long *c)
{
	const u8 *p = (const u8 *)s, *end = p + strlen(s);
	int k = 0, n;

	while (p < end) {
		long cp = hutf8_char(p, end, &n);
		c[k++] = cp >= 'a' && cp <= 'z' ? cp - 32 : cp;
		p += n;
	}
	return k;
}

/*
 * match_at for a pattern and a name that are both UTF-8: the same rules,
 * where every step takes one whole character and "?" is one character.
 */
static int match_utf8(const char *pat, const char *name, int noext)
{
	static long pc[PATHSZ], nc[PATHSZ];
	static u8 row[2][PATHSZ + 1];
	int np, nn, last = -1;

	if (strlen(pat) >= PATHSZ || strlen(name) >= PATHSZ)
		return 0;
	np = utf8_chars(pat, pc);
	nn = utf8_chars(name, nc);
	for (int k = 0; k < np; k++)
		if (pc[k] != '*' && pc[k] != '?')
			last = k;
	memset(row[0], 0, (size_t)np + 1);
	row[0][0] = 1;
	for (int i = 0; i <= nn; i++) {
		u8 *cur = row[i & 1], *next = row[(i + 1) & 1];
		long b = i < nn ? nc[i] : 0;
		memset(next, 0, (size_t)np + 1);
		for (int k = 0; k <= np; k++) {
			if (!cur[k])
				continue;
			long c = k < np ? pc[k] : 0;
			if (!c) {
				if (!b)
					return 1;
			} else if (c == '*') {
				cur[k + 1] = 1;
				if (b)
					next[k] = 1;
			} else if (c == '?') {
				if (!b || b == '.')
					cur[k + 1] = 1;
				if (b)
					next[k + 1] = 1;
			} else if (!b) {
				if (c == '.' && noext && k + 1 > last)
					return 1;
			} else if (c == b)
				next[k + 1] = 1;
		}
	}
	return 0;
}

/*
 * The commonest pattern, "*" and a tail of ASCII without wildcards
 * ("*.TXT"), without the walk of the matches below and with their
 * answer: the name ends in the tail, at the start of a character when
 * the name is no UTF-8.  -1 for any other pattern, and for a tail that
 * ends in "." (which also takes a name without an extension).
 */
static int match_tail(const char *pat, const char *name)
{
	const char *t = pat + 1;
	size_t tl = strlen(t), n = strlen(name), i;

	if (pat[0] != '*' || !tl || t[tl - 1] == '.')
		return -1;
	for (i = 0; i < tl; i++)
		if ((u8)t[i] >= 0x80 || t[i] == '*' || t[i] == '?')
			return -1;
	if (n < tl)
		return 0;
	for (i = 0; i < tl; i++)
		if (hn_fold(name[n - tl + i]) != hn_fold(t[i]))
			return 0;
	if (hutf8_text(name))
		return 1;
	for (i = 0; i < n - tl;)
		i += hn_lead(name[i]) && hn_trail(name[i + 1]) ? 2 : 1;
	return i == n - tl;
}

static int wild_match(const char *pat, const char *name)
{
	int r;

	if (!strcmp(pat, "*.*"))
		return 1;
	if ((r = match_tail(pat, name)) >= 0)
		return r;
	if (hutf8_text(pat) && hutf8_text(name))
		return match_utf8(pat, name, !strchr(name, '.'));
	return match_at(pat, name, !strchr(name, '.'));
}

static int attr_of(const struct stat *st)
{
	int a = S_ISDIR(st->st_mode) ? HA_DIR : HA_ARCH;

	if (!(st->st_mode & S_IWUSR))
		a |= HA_RDONLY;
	return a;
}

/*
 * A match is kept as its file's identity, its attribute byte and its
 * name after them, so that the name, once found, is not asked about
 * again.
 */
enum { MHEAD = sizeof(hident) + 1 };

static int cmp_names(const void *a, const void *b)
{
	return strcmp(*(char *const *)a + MHEAD, *(char *const *)b + MHEAD);
}

static void drop_list(hfind *f)
{
	for (int i = 0; i < f->count; i++)
		free(f->list[i]);
	free(f->list);
	f->list = 0;
	f->count = f->next = 0;
}

/* Keep an entry that the mask admits: files always, directories on request. */
static int admitted(const struct stat *st, int attr)
{
	if (S_ISDIR(st->st_mode))
		return (attr & HA_DIR) != 0;
	return 1;
}

static int add_match(hfind *f, const char *name, const struct stat *st, int attr, int *cap)
{
	hident id = { (unsigned long long)st->st_dev, (unsigned long long)st->st_ino };

	size_t n = strlen(name);

	if (f->count == *cap) {
		int nc = *cap ? *cap * 2 : 16;
		char **l = (char **)realloc(f->list, nc * sizeof *l);
		if (!l)
			return -1;
		f->list = l;
		*cap = nc;
	}
	char *e = (char *)malloc(MHEAD + n + 1);
	if (!e)
		return -1;
	memcpy(e, &id, sizeof id);
	e[sizeof id] = (char)attr;
	memcpy(e + MHEAD, name, n + 1);
	f->list[f->count++] = e;
	return 0;
}

/*
 * Search for pattern ("*" and "?" in its last piece).  A name without
 * wildcards is found whatever it names but a directory (a device or a
 * FIFO too, as DOS finds device names), or a directory when the mask
 * admits one.  The matches are sorted by name.
 */
int hfind_first(const char *pattern, int attr, hfind *f)
{
	char path[PATHSZ], dir[PATHSZ], pat[PATHSZ];
	const char *p = pattern, *last;
	struct stat st;
	int cap = 0;

	memset(f, 0, sizeof *f);
	while (*p == ' ')
		p++;
	if (((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z') && p[1] == ':')
		p += 2;
	last = hn_last_piece(p);
	if (!*last)
		return -1;
	snprintf(pat, sizeof pat, "%s", last);
	if (!strpbrk(pat, "*?")) {
		host_name(pattern, path);
		if (stat(path, &st) != 0 || !admitted(&st, attr))
			return -1;
		const char *b = strrchr(path, '/');
		const char *found = b ? b + 1 : path;
		if (hn_device(last, "CON") || hn_device(last, "NUL"))
			found = last; /* a device keeps its DOS name */
		if (add_match(f, found, &st, attr_of(&st), &cap))
			return -1;
		return hfind_next(f);
	}
	/* the directory part, resolved like any name; none is the current one */
	size_t dl = (size_t)(last - p);
	char dos_dir[PATHSZ];
	if (dl >= sizeof dos_dir)
		return -1;
	memcpy(dos_dir, p, dl);
	dos_dir[dl] = 0;
	if (dl)
		host_name(dos_dir, dir);
	else
		strcpy(dir, ".");
	if (!dir[0])
		return -1; /* too long for the host */
	DIR *d = opendir(dir);
	if (!d)
		return -1;
	struct dirent *e;
	while ((e = readdir(d)) != 0) {
		if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..") ||
		    htemp_name(e->d_name))
			continue; /* an output still being written is no input */
		if (!wild_match(pat, e->d_name))
			continue;
		/* looked up in the open directory: its path is not walked again */
		if (hn_join_path(path, dir, e->d_name) ||
		    fstatat(dirfd(d), e->d_name, &st, 0) != 0 || !admitted(&st, attr))
			continue;
		if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
			continue;
		if (add_match(f, e->d_name, &st, attr_of(&st), &cap)) {
			closedir(d);
			drop_list(f);
			return -1;
		}
	}
	closedir(d);
	if (!f->count)
		return -1;
	qsort(f->list, f->count, sizeof *f->list, cmp_names);
	return hfind_next(f);
}

/* The next match, with the attributes its search found. */
int hfind_next(hfind *f)
{
	if (!f->list || f->next >= f->count)
		return -1;
	const char *e = f->list[f->next++];
	snprintf(f->name, sizeof f->name, "%s", e + MHEAD);
	memcpy(&f->id, e, sizeof f->id);
	f->attr = (u8)e[sizeof f->id];
	return 0;
}

void hfind_close(hfind *f)
{
	drop_list(f);
}
