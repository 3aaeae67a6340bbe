/*
 * names.cpp - DOS names on Linux: a DOS name made a host path (its
 * separators, a drive, the devices CON and NUL, pieces that hold
 * double-byte characters, as dosname.cpp reads them), the lookup of a
 * name missing as written without regard to case, and what this run's
 * own files change of what a lookup finds.  A name that is UTF-8
 * throughout, as the names of this system mostly are, is taken as UTF-8:
 * no byte of its characters is a separator or a letter.
 */
#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "host/host.h"
#include "host/local.h"

/* ---------------------------------------------------------------------
 * The letter-case-blind lookup.  A directory is read once a run: its
 * names are kept in a table keyed by the name with ASCII letters folded,
 * and what this run creates in it is added, so that writing many files
 * into one directory never reads it again.  Directories are told apart
 * by device and inode, whatever path names them.
 */

struct dir_names {
	char *path; /* the path it was last asked by */
	dev_t dev;
	ino_t ino;
	char **slot;	   /* open addressing; 0 = free */
	size_t cap, count; /* cap a power of two */
	dir_names *next;
};

static dir_names *dir_list;

/*
 * The hash of a name as hn_same_name compares it.  A UTF-8 name and a
 * name that is not never compare equal (a letter's case does not make
 * or break UTF-8), so each kind may be hashed its own way.
 */
static size_t name_hash(const char *p)
{
	size_t h = 2166136261u;
	int utf = hutf8_text(p);

	while (*p) {
		if (!utf && hn_lead(*p) && p[1]) {
			h = (h ^ (u8)p[0]) * 16777619u;
			h = (h ^ (u8)p[1]) * 16777619u;
			p += 2;
		} else
			h = (h ^ (u8)hn_fold(*p++)) * 16777619u;
	}
	return h;
}

/* The slot of name in t: the one holding an equal name, or a free one. */
static char **name_slot(dir_names *t, const char *name)
{
	size_t i = name_hash(name) & (t->cap - 1);

	while (t->slot[i] && !hn_same_name(t->slot[i], name))
		i = (i + 1) & (t->cap - 1);
	return &t->slot[i];
}

/* Add name to t unless an equal one is there; -1 when memory runs out. */
static int name_add(dir_names *t, const char *name)
{
	if (2 * (t->count + 1) > t->cap) {
		size_t cap = t->cap ? 2 * t->cap : 64;
		char **old = t->slot, **slot = (char **)calloc(cap, sizeof *slot);
		size_t oldcap = t->cap;
		if (!slot)
			return -1;
		t->slot = slot;
		t->cap = cap;
		for (size_t i = 0; i < oldcap; i++)
			if (old[i])
				*name_slot(t, old[i]) = old[i];
		free(old);
	}
	char **s = name_slot(t, name);
	if (*s)
		return 0; /* the first of two names equal but for case stays */
	if (!(*s = strdup(name)))
		return -1;
	t->count++;
	return 0;
}

/* The names of directory dir ("" the current one), read when first asked. */
static dir_names *dir_table(const char *dir)
{
	struct stat st;
	dir_names *t;

	for (t = dir_list; t; t = t->next)
		if (!strcmp(t->path, dir))
			return t;
	if (stat(*dir ? dir : ".", &st) != 0)
		return 0;
	for (t = dir_list; t; t = t->next)
		if (t->dev == st.st_dev && t->ino == st.st_ino) {
			char *p = strdup(dir);
			if (p) {
				free(t->path);
				t->path = p;
			}
			return t;
		}
	DIR *d = opendir(*dir ? dir : ".");
	if (!d)
		return 0;
	if (!(t = (dir_names *)calloc(1, sizeof *t)) || !(t->path = strdup(dir))) {
		free(t);
		closedir(d);
		return 0;
	}
	t->dev = st.st_dev;
	t->ino = st.st_ino;
	struct dirent *e;
	while ((e = readdir(d)) != 0)
		if (name_add(t, e->d_name))
			break; /* short of memory: what was read still serves */
	closedir(d);
	t->next = dir_list;
	dir_list = t;
	return t;
}

/*
 * The files this run has put in place, by device and inode.  A name
 * that differs from one of them only in the case of its letters is a
 * file of its own: outputs of two inputs README.TXT and readme.txt are
 * two files, never one written over the other.
 */
struct file_id {
	dev_t dev;
	ino_t ino;
	int used;
};
static file_id *wrote; /* open addressing, wrote_cap a power of two */
static size_t wrote_n, wrote_cap;

/* The slot of the file in the table: the one holding it, or a free one. */
static file_id *wrote_slot(file_id *t, size_t cap, dev_t dev, ino_t ino)
{
	size_t i = (size_t)((ino * 0x9E3779B97F4A7C15u) ^ dev) & (cap - 1);

	while (t[i].used && (t[i].dev != dev || t[i].ino != ino))
		i = (i + 1) & (cap - 1);
	return &t[i];
}

/*
 * The host paths of the files put in place whose device and inode are
 * not in the table yet, one after another with their NULs: looked at
 * only when the table is asked, as a name differing only in case from
 * an entry is rare and a file put in place is asked about never but
 * then.  A few bytes a page file.
 */
static char *wrote_at;
static size_t wrote_at_n, wrote_at_cap, wrote_at_done;

static void note_wrote(const struct stat *st);

/* Whether the file is one this run has put in place. */
static int run_wrote(const struct stat *st)
{
	struct stat w;

	while (wrote_at_done < wrote_at_n) {
		const char *path = wrote_at + wrote_at_done;
		if (stat(path, &w) == 0)
			note_wrote(&w);
		wrote_at_done += strlen(path) + 1;
	}
	wrote_at_n = wrote_at_done = 0; /* every one is in the table */
	return wrote_n && wrote_slot(wrote, wrote_cap, st->st_dev, st->st_ino)->used;
}

/*
 * Find the entry of dir whose name equals want without regard to case;
 * the name found is written over want.  0 when found.  A name kept from
 * an earlier reading counts only while it is still there, and a file
 * this run put in place is found only under its own name.
 */
int hn_find_nocase(const char *dir, char *want)
{
	char path[PATHSZ];
	struct stat st;
	dir_names *t = dir_table(dir);

	if (!t)
		return -1;
	char *name = *name_slot(t, want);
	if (!name || hn_join_path(path, *dir ? dir : ".", name) ||
	    lstat(path, &st) != 0 ||
	    ((wrote_n || wrote_at_n) && strcmp(name, want) && run_wrote(&st)))
		return -1;
	strcpy(want, name);
	return 0;
}

/*
 * The name the lookup was last asked, and its answer: asked again before
 * the run has made a file, it is answered at once (a name asked twice in
 * a row, as the tests of one output do, costs one look).
 */
static char memo_name[PATHSZ], memo_out[PATHSZ];
static int memo_ok, memo_r;

/*
 * What the last lookup of a whole path found there: the lstat of that
 * path, kept for the file test that asks about it right after, unless
 * the run changed a name meanwhile (a file put in place of it).
 */
static char looked[PATHSZ];
static struct stat looked_st;
static int looked_ok;
static unsigned looked_moved;

/*
 * The host path that the last lookup found no entry at, not even a
 * link: the tests of a new output that ask about it right after need
 * not look again.
 */
static char gone[PATHSZ];
static int gone_ok;
static unsigned gone_moved;

/*
 * Every change of this run to the names of the system (a file made
 * through a link, a name removed or renamed, a temporary named) that
 * may make a name lead to another file than it did, counted: a status
 * kept from before such a change is asked again.
 */
unsigned hn_moved;

/*
 * A new file made at the very host path that the lookup of its name
 * gave, that name missing until then: no other name leads elsewhere
 * for it.  A name that led to an existing file still leads there (the
 * lookup takes a name as written first, and the case-blind lookup the
 * first of names equal but for case); a name written as this one is
 * would have led to that file and been refused as it.
 */
void hn_created_as_found(const char *path)
{
	unsigned moved = hn_moved;

	hn_created(path);
	hn_moved = moved;
}

/*
 * A file this run has just created at the host path: known to the
 * lookup of its directory from now on, if that directory was read.
 */
void hn_created(const char *path)
{
	char dir[PATHSZ];
	const char *b = strrchr(path, '/');
	struct stat st;
	size_t n = b ? (size_t)(b - path) + 1 : 0;

	memo_ok = looked_ok = gone_ok = 0; /* a name may now find this file */
	hn_moved++;

	if (!dir_list || n >= sizeof dir)
		return;
	memcpy(dir, path, n);
	dir[n] = 0;
	for (dir_names *t = dir_list; t; t = t->next)
		if (!strcmp(t->path, dir)) {
			name_add(t, path + n);
			return;
		}
	if (stat(n ? dir : ".", &st) != 0)
		return;
	for (dir_names *t = dir_list; t; t = t->next)
		if (t->dev == st.st_dev && t->ino == st.st_ino) {
			name_add(t, path + n);
			return;
		}
}

/* The table holds the file. */
static void note_wrote(const struct stat *st)
{
	if (wrote_n && wrote_slot(wrote, wrote_cap, st->st_dev, st->st_ino)->used)
		return;
	if (2 * (wrote_n + 1) > wrote_cap) {
		size_t cap = wrote_cap ? 2 * wrote_cap : 64;
		file_id *n = (file_id *)calloc(cap, sizeof *n);
		if (!n)
			return; /* short of memory: the lookup stays as DOS has it */
		for (size_t i = 0; i < wrote_cap; i++)
			if (wrote[i].used)
				*wrote_slot(n, cap, wrote[i].dev, wrote[i].ino) = wrote[i];
		free(wrote);
		wrote = n;
		wrote_cap = cap;
	}
	file_id *e = wrote_slot(wrote, wrote_cap, st->st_dev, st->st_ino);
	e->dev = st->st_dev;
	e->ino = st->st_ino;
	e->used = 1;
	wrote_n++;
}

/*
 * A file this run has put in place at the host path, new or replacing
 * an older one: no other name leads to it (a link is followed to the
 * file), so what is there when the table is asked is that file.
 */
void hn_wrote_at(const char *path)
{
	struct stat st;

	size_t k = strlen(path) + 1;

	memo_ok = looked_ok = gone_ok = 0; /* a lookup may now answer otherwise */
	if (wrote_at_n + k > wrote_at_cap) {
		size_t cap = wrote_at_cap ? 2 * wrote_at_cap : 1024;
		while (cap < wrote_at_n + k)
			cap *= 2;
		char *n = (char *)realloc(wrote_at, cap);
		if (!n) {
			if (stat(path, &st) == 0)
				note_wrote(&st); /* short of memory: looked at now */
			return;
		}
		wrote_at = n;
		wrote_at_cap = cap;
	}
	memcpy(wrote_at + wrote_at_n, path, k);
	wrote_at_n += k;
}

/*
 * The deepest directory a lookup found there as written, with a "/" at
 * its end: it and the directories above it are not looked at again this
 * run, as a directory's names are read once a run.
 */
static char seen_dir[PATHSZ];

/* Whether the directory path dir (no "/" at its end) is one of those. */
static int dir_seen(const char *dir, size_t n)
{
	return n && !strncmp(seen_dir, dir, n) && seen_dir[n] == '/';
}

/*
 * The status of the host path as stat gives it: from the lookup just
 * made of it when that found a file but no link there (then both say
 * the same) or nothing at all, else asked.  The kept status serves once;
 * nothing there serves until the next lookup or change.
 */
int hn_stat(const char *path, struct stat *st)
{
	if (looked_ok && looked_moved == hn_moved && !strcmp(path, looked)) {
		looked_ok = 0;
		*st = looked_st;
		return 0;
	}
	looked_ok = 0;
	/* nothing there, not even a link: no stat finds a file */
	if (gone_ok && gone_moved == hn_moved && !strcmp(path, gone)) {
		errno = ENOENT;
		return -1;
	}
	return stat(path, st);
}

/*
 * Whether the lookup just made of the host path found nothing there;
 * asked once.
 */
int hn_absent(const char *path)
{
	int r = gone_ok && !strcmp(path, gone);

	gone_ok = 0;
	return r;
}

/*
 * The pieces of the DOS name p joined into the host path out, each piece
 * missing as written looked up without regard to case when look is set.
 */
static int build_path(const char *p, char *out, int look)
{
	char buf[PATHSZ], piece[PATHSZ];
	size_t n = 0;
	struct stat st;
	int written = 1; /* every piece so far taken as written */
	int missing = 0; /* the last piece is known not to be there */

	out[0] = 0;
	if (hn_sep(*p)) {
		strcpy(out, "/");
		n = 1;
		while (hn_sep(*p))
			p++;
	}
	while (*p) {
		size_t k = hn_piece_len(p);
		if (k >= sizeof piece || n + k + 2 >= PATHSZ) {
			out[0] = 0; /* too long for the host: names nothing */
			return 1;
		}
		memcpy(piece, p, k);
		piece[k] = 0;
		p += k;
		/* a last name ending in "." has an empty extension, as on DOS */
		if (!p[strspn(p, "\\/")] && k > 1 && piece[k - 1] == '.' &&
		    strcmp(piece, ".."))
			piece[--k] = 0;
		if (look) {
			memcpy(buf, out, n);
			memcpy(buf + n, piece, k + 1);
			/* the whole name as written is known to be missing */
			int there;
			if (!*p)
				there = !written && lstat(buf, &st) == 0;
			else if (dir_seen(buf, n + k))
				there = 1;
			else if ((there = lstat(buf, &st) == 0) && S_ISDIR(st.st_mode) &&
				 n + k + 1 < sizeof seen_dir) {
				memcpy(seen_dir, buf, n + k);
				seen_dir[n + k] = '/';
				seen_dir[n + k + 1] = 0;
			}
			if (!there && strcmp(piece, ".") && strcmp(piece, "..")) {
				out[n] = 0;
				missing = hn_find_nocase(out, piece) != 0;
				if (!missing)
					written = 0;
				k = strlen(piece);
			} else
				missing = 0;
		}
		memcpy(out + n, piece, k);
		n += k;
		out[n] = 0;
		if (*p) {
			out[n++] = '/';
			out[n] = 0;
			while (hn_sep(*p))
				p++;
		}
	}
	return look && missing;
}

/*
 * The host path of a DOS name: separators become "/", a drive is
 * dropped, CON and NUL name the terminal and the null device, a final
 * "." of the last name is an empty extension, and every piece missing as
 * written is looked up without regard to case.  A name that exists as
 * written is taken as written, with one look at it.  A name too long for
 * the host gives an empty path, which names nothing.
 */
/* hn_host_name itself, without the memo. */
static int look_up(const char *name, char *out);

int hn_host_name(const char *name, char *out)
{
	if (memo_ok && !strcmp(name, memo_name)) {
		strcpy(out, memo_out);
		return memo_r;
	}
	int r = look_up(name, out);
	memo_ok = strlen(name) < sizeof memo_name;
	if (memo_ok) {
		strcpy(memo_name, name);
		strcpy(memo_out, out);
		memo_r = r;
	}
	return r;
}

static int look_up(const char *name, char *out)
{
	const char *p = name;
	struct stat st;

	while (*p == ' ')
		p++;
	if (((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z') && p[1] == ':')
		p += 2;
	const char *last = hn_last_piece(p);
	if (hn_device(last, "CON")) {
		strcpy(out, "/dev/tty");
		return 0;
	}
	if (hn_device(last, "NUL")) {
		strcpy(out, "/dev/null");
		return 0;
	}
	build_path(p, out, 0);
	if (!out[0])
		return -1;
	looked_ok = gone_ok = 0;
	if (lstat(out, &st) == 0) {
		if (!S_ISLNK(st.st_mode) && strlen(out) < sizeof looked) {
			strcpy(looked, out);
			looked_st = st;
			looked_ok = 1;
			looked_moved = hn_moved;
		}
		return 0;
	}
	int none = errno == ENOENT && strlen(out) < sizeof gone;
	if (none)
		strcpy(gone, out);
	if (!build_path(p, out, 1))
		return 0;
	/* missing under every case, and as written nothing at all */
	gone_ok = none && !strcmp(gone, out);
	gone_moved = hn_moved;
	return -1;
}

void host_name(const char *name, char *out)
{
	hn_host_name(name, out);
}

int hpath_arg(const char *text)
{
	char dir[PATHSZ];
	struct stat st;

	if (text[0] != '/' || !text[strspn(text, "/")])
		return 0; /* slashes alone are an empty option */
	if (stat(text, &st) == 0)
		return 1;
	const char *b = strrchr(text, '/');
	size_t n = (size_t)(b - text);
	if (n == 0 || n >= sizeof dir)
		return 0;
	memcpy(dir, text, n);
	dir[n] = 0;
	return stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

int hpath_rooted(const char *text)
{
	char dir[PATHSZ];
	struct stat st;

	if (text[0] != '/')
		return 0;
	const char *e = strchr(text + 1, '/');
	size_t n = e ? (size_t)(e - text) : 0;
	if (n < 2 || n >= sizeof dir || !e[1])
		return 0;
	memcpy(dir, text, n);
	dir[n] = 0;
	return stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}
