/*
 * output.cpp - output files: the name of each output composed from the
 * out_file template, the input's name and the page number, the overwrite
 * policy, and the path operations of the driver (splitting a path into
 * its pieces, joining pieces, opening a file beside the program).
 */
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "driver/driver.h"
#include "preview/preview.h"
#include "settings/optarea.h"
#include "settings/settings.h"
#include "text/text.h"

/* The working texts of open_output: a template piece filled from the input, and a number. */
enum { TMPLSZ = 2 * NAMESZ + 8 };

/* =====================================================================
 * Paths
 */

/*
 * Copy at most max bytes of src (n of them available) into dst, never
 * ending on the first byte of a double-byte character.
 */
static void copy_piece(char *dst, const char *src, size_t n, size_t max)
{
	size_t i = 0, m = n < max ? n : max;

	while (i < m) {
		size_t w = is_lead((u8)src[i]) && i + 1 < n ? 2 : 1;
		if (i + w > m)
			break;
		i += w;
	}
	memcpy(dst, src, i);
	dst[i] = 0;
}

/*
 * Split a path into drive, directory (with its last separator), name and
 * extension (with its ".").  A "\" or "/" that is the second byte of a
 * double-byte character does not separate; long pieces are cut.
 */
void split_path(const char *path, char *drv, char *dir, char *name, char *ext)
{
	const char *p = path;
	size_t len, i, sep = 0, dot;
	int cls = 0, seen = 0;

	while (*p == ' ')
		p++;
	len = strnlen(p, PATHSZ - 1);
	drv[0] = 0;
	if (len >= 2 && p[1] == ':') {
		copy_piece(drv, p, 2, DRVSZ - 1);
		p += 2;
		len -= 2;
	}
	/* the last single-byte separator: the byte classes walked once */
	for (i = 0; i < len; i++) {
		u8 c = (u8)p[i];
		if (cls == 1)
			cls = (sjis_class[c] & CL_TRAIL) ? 2 : -1;
		else
			cls = is_lead(c) ? 1 : 0;
		if (cls != 2 && (c == '\\' || c == '/')) {
			sep = i + 1;
			seen = 1;
		}
	}
	const char *rest = p + (seen ? sep : 0);
	size_t rn = len - (size_t)(rest - p);
	if ((rn == 1 && rest[0] == '.') || (rn == 2 && rest[0] == '.' &&
					       rest[1] == '.')) {
		copy_piece(dir, p, len, DIRSZ - 1);
		name[0] = ext[0] = 0;
		return;
	}
	copy_piece(dir, p, (size_t)(rest - p), DIRSZ - 1);
	for (dot = rn; dot > 0 && rest[dot - 1] != '.'; dot--)
		;
	dot = dot ? dot - 1 : rn;
	copy_piece(name, rest, dot, NAMESZ - 1);
	copy_piece(ext, rest + dot, rn - dot, EXTSZ - 1);
}

/* Append src to the path of n bytes, as much as the path buffer takes. */
static size_t put_piece(char *path, size_t n, const char *src)
{
	size_t k = strlen(src);

	if (k > PATHSZ - 1 - n)
		k = PATHSZ - 1 - n;
	memcpy(path + n, src, k);
	path[n + k] = 0;
	return n + k;
}

/*
 * Join drive, directory, name and extension into a path of PATHSZ bytes.
 * The directory gets a "/" unless it ends in one or in a single-byte
 * "\" (a separator the user wrote); no "." is put between name and
 * extension.
 */
void merge_path(char *path, const char *drv, const char *dir,
    const char *name, const char *ext)
{
	size_t n = 0, k = strlen(dir);

	path[0] = 0;
	if (*drv) {
		path[0] = drv[0];
		path[1] = ':';
		path[2] = 0;
		n = 2;
	}
	if (k) {
		n = put_piece(path, n, dir);
		if (dir[k - 1] != '/' && (dir[k - 1] != '\\' ||
					     nth_byte_class(dir, (int)k - 1) == 2))
			n = put_piece(path, n, "/");
	}
	n = put_piece(path, n, name);
	put_piece(path, n, ext);
}

/*
 * Open a file; failing that, a name without drive and directory is
 * looked for in the program's own directory.  The stream, or none.
 */
hfile *open_fallback(const char *name, const char *mode)
{
	char drv[DRVSZ], dir[DIRSZ], base[NAMESZ], ext[EXTSZ];
	hfile *f = hopen(name, mode);

	if (f)
		return f;
	split_path(name, drv, dir, base, ext);
	if (drv[0] || dir[0])
		return 0; /* a path of its own is not looked up elsewhere */
	while (*name == ' ')
		name++;
	return hopen_beside(exe_dir, name, mode);
}

/* =====================================================================
 * Output names
 */

/*
 * Fill the template from the source, byte against byte: "?" takes the
 * source's byte there (the end of the source ends the template), "*"
 * takes the rest of the source.  The template must hold both.
 */
void fill_wildcards(const char *src, char *tmpl)
{
	const char *s = src;

	for (char *t = tmpl; *t; t++) {
		if (*t == '*') {
			strcpy(t, s);
			return;
		}
		if (*t == '?')
			*t = *s;
		if (*s)
			s++;
		if (!*t)
			return;
	}
}

/* A file (no directory, no volume label) of that name is there. */
int file_exists(const char *path)
{
	return hexists(path);
}

/* Whether two paths name one file, under whatever form of its name. */
int same_file(const char *a, const char *b)
{
	return hsame_file(a, b);
}

int out_kept;
int out_dev;

/*
 * May an existing output be overwritten?  Under /O0 the console is
 * asked until an answer begins with y or n; no console, or its end,
 * means no.  The question is put on the console itself when there is
 * one, whatever the message stream is.
 */
int confirm_overwrite(void)
{
	char buf[128];
	int yes = 0;

	if (option_set.overwrite)
		return 1;
	hflush(herr); /* the notes before it, when messages go elsewhere */
	hfile *con = hopen("CON", "r");
	hfile *tty = con ? hopen("CON", "w") : 0;
	hfile *q = tty ? tty : msg_stream;
	hputs(Q_EXISTS, q);
	hflush(q);
	if (!con)
		return 0;
	for (;;) {
		hputs(Q_OVERWRITE, q);
		hflush(q);
		if (!hgets(buf, sizeof buf, con))
			break;
		/* a longer answer is one answer: the rest of its line goes */
		if (!strchr(buf, '\n')) {
			int c;
			while ((c = hgetc(con)) >= 0 && c != '\n')
				;
		}
		if (buf[0] == 'y' || buf[0] == 'Y') {
			yes = 1;
			break;
		}
		if (buf[0] == 'n' || buf[0] == 'N')
			break;
	}
	hclose(con);
	if (tty)
		hclose(tty);
	return yes;
}

/*
 * The base (up to the first ".", at most 8 bytes) and the extension (the
 * next bytes from there, at most 4) of the input's name, as the
 * wildcards of the template see them.
 */
static void name_parts(const char *in, char *base, char *ext)
{
	size_t b = strcspn(in, ".");

	copy_piece(base, in, b, NAMESZ - 1);
	b = strlen(base);
	copy_piece(ext, in + b, strlen(in + b), EXTSZ - 1);
}

/* src into dst of size bytes, cut to what fits, as "%s" is printed. */
static void put_text(char *dst, const char *src, size_t size)
{
	size_t n = strlen(src);

	if (n > size - 1)
		n = size - 1;
	memcpy(dst, src, n);
	dst[n] = 0;
}

/* The number n after the text of dst (size bytes), cut to what fits, as "%u" is printed. */
static void put_number(char *dst, size_t size, unsigned n)
{
	char digits[16];
	int k = (int)sizeof digits;

	digits[--k] = 0;
	do
		digits[--k] = (char)('0' + n % 10);
	while ((n /= 10) != 0);
	size_t at = strlen(dst);
	put_text(dst + at, digits + k, size - at);
}

/*
 * The name of the output of the input in_name into path, from the
 * template pieces; page files take the page number num.
 */
static void output_name(char *path, const char *drv, const char *dir,
    const char *name, const char *ext, const char *in_name, u16 num)
{
	char base[NAMESZ], in_ext[EXTSZ], nt[TMPLSZ], et[TMPLSZ];

	name_parts(in_name, base, in_ext);
	put_text(nt, name, sizeof nt);
	put_text(et, ext, sizeof et);
	fill_wildcards(base, nt);
	fill_wildcards(in_ext, et);
	if (option_set.split_mode == 2)
		put_number(nt, sizeof nt, num);
	else if (option_set.split_mode == 1) {
		et[0] = 0;
		put_number(et, sizeof et, num);
	}
	merge_path(path, drv, dir, nt, et);
}

/*
 * The files of the run's inputs, sorted once they are all noted: no
 * output is written over one, whatever its turn.
 */
static hident *in_ids;
static size_t in_id_count, in_id_cap, in_id_sorted;

/* The order of two file identities, for the sort and the search. */
static int id_order(const void *a, const void *b)
{
	const hident *x = (const hident *)a, *y = (const hident *)b;

	if (x->dev != y->dev)
		return x->dev < y->dev ? -1 : 1;
	return x->ino < y->ino ? -1 : x->ino > y->ino;
}

/*
 * Room in the table t of *cap records of size bytes for one more after
 * count: a table not made yet is made of *cap records, when set.
 */
static void *grow(void *t, size_t count, size_t *cap, size_t size)
{
	if (t && count < *cap)
		return t;
	size_t nc = *cap ? *cap * 2 : 64;
	if (!t && *cap)
		nc = *cap;
	void *n = realloc(t, nc * size);
	if (!n)
		fatal_error(M_NOMEM);
	*cap = nc;
	return n;
}

/* Room made for the run's n inputs at once, before the first is noted. */
void reserve_inputs(size_t n)
{
	if (!in_ids)
		in_id_cap = n;
}

/* The input n at path: the file its search found, else the one there now. */
void note_input(in_node *n, const char *path)
{
	hident id;

	if (n->id.dev != NO_DEV)
		id = n->id;
	else if (hident_named(path, &id))
		return;
	in_ids = (hident *)grow(in_ids, in_id_count, &in_id_cap, sizeof *in_ids);
	in_ids[in_id_count++] = id;
}

/* The place of the input id among the run's inputs, sorted; -1 when none. */
static long input_at(const hident *id)
{
	if (!in_id_count)
		return -1;
	if (in_id_sorted != in_id_count) {
		qsort(in_ids, in_id_count, sizeof *in_ids, id_order);
		in_id_sorted = in_id_count;
	}
	const hident *at = (const hident *)bsearch(id, in_ids, in_id_count, sizeof *in_ids, id_order);
	return at ? at - in_ids : -1;
}

int is_input(const char *path)
{
	hident id;

	return in_id_count && !hident_named(path, &id) && input_at(&id) >= 0;
}

/*
 * Whether the one output of the input in_name (no page files) is
 * another input of the run: asked before anything is written.
 */
int output_is_input(const char *in_path, const char *in_name)
{
	char path[PATHSZ];

	output_name(path, out_drive, out_dir, out_name, out_ext, in_name, 0);
	return is_input(path) && !same_file(in_path, path);
}

/*
 * Whether file may be an output written for the input in_name: its one
 * output, or under page files one of its pages, each number written in
 * file's name (or the name its link leads to) being tried.  Asked
 * before the run writes anything.
 */
int may_be_output(const char *file, const char *in_name)
{
	char path[PATHSZ], end[PATHSZ];

	if (out_dev) {
		merge_path(path, out_drive, out_dir, out_name, out_ext);
		return same_file(file, path);
	}
	if (!option_set.split_mode) {
		output_name(path, out_drive, out_dir, out_name, out_ext, in_name, 0);
		return same_file(file, path);
	}
	hlink_end(file, end);
	for (const char *p = end; *p; p++) {
		u32 num = 0;
		/* the page numbers are written without leading zeros */
		for (const char *q = p; *q >= '0' && *q <= '9' && q - p < 5; q++) {
			num = num * 10 + (u32)(*q - '0');
			if (num > 0xFFFF || (q > p && *p == '0'))
				break;
			output_name(path, out_drive, out_dir, out_name, out_ext, in_name, (u16)num);
			if (same_file(file, path))
				return 1;
		}
	}
	return 0;
}

/*
 * The outputs this run has opened, each by its file, the name it was
 * opened by and the input it was written for, in 16 bytes.  An existing
 * file that is one of them holds an output of this run, and is not
 * written over when it is reached under another name (a case variant
 * found without regard to case, a link) or, with a name made from the
 * input's (a template, a directory), for another input: x/a.txt and
 * y/a.txt into one directory, as cp does not either.  One fixed
 * out_file is written by every input, as ever, and an input named twice
 * (in/a.txt and ./in/a.txt) is one input.
 */
struct out_rec {
	unsigned long long file; /* the inode mixed with its device; a check's: the name's */
	unsigned name;		 /* the hash of the name (32 bits) */
	unsigned in;		 /* the input's place among the run's inputs */
};
static out_rec *outs;
static size_t out_count, out_cap;

/* The file id as one number: inodes of one device stay apart. */
static unsigned long long file_key(const hident *id)
{
	return id->ino ^ (id->dev * 0x9E3779B97F4A7C15ull);
}

/* A hash of the path (FNV-1a), 64 bits for a check's outputs, known by name alone. */
static unsigned long long name_key(const char *path)
{
	unsigned long long h = 14695981039346656037ull;

	for (const u8 *p = (const u8 *)path; *p; p++)
		h = (h ^ *p) * 1099511628211ull;
	return h;
}

/* The hash of the path in 32 bits. */
static unsigned name_hash(const char *path)
{
	unsigned long long h = name_key(path);

	return (unsigned)(h ^ (h >> 32));
}

/* The current input's place among the run's inputs; standard input has none. */
static unsigned cur_input(void)
{
	long at = cur_node && cur_node->id.dev != NO_DEV ? input_at(&cur_node->id) : -1;

	return at < 0 ? ~0u : (unsigned)at;
}

/* An output of the run, file (see above), at path for the current input. */
static void add_output(unsigned long long file, const char *path)
{
	/* one output an input, unless pages make more */
	if (!outs)
		out_cap = in_id_count;
	outs = (out_rec *)grow(outs, out_count, &out_cap, sizeof *outs);
	out_rec *n = outs + out_count++;
	n->file = file;
	n->in = cur_input();
	n->name = name_hash(path);
}

/* The output f, just opened under path for the current input. */
static void note_output(hfile *f, const char *path)
{
	hident id;

	if (!hident_of(f, &id))
		add_output(file_key(&id), path);
}

/*
 * Whether path holds another output of this run (see above).  A check
 * makes no file: what it would have written is known by name alone, and
 * a name of another input's output would be kept back as the run keeps
 * it.
 */
static int other_output(const char *path, const char *name, const char *ext)
{
	hident id;
	int made = strpbrk(name, "*?") || strpbrk(ext, "*?");
	unsigned h = name_hash(path), in = cur_input();

	if (!out_count)
		return 0;
	if (long_set.check) {
		unsigned long long key = name_key(path);
		for (size_t i = 0; made && i < out_count; i++)
			if (outs[i].file == key && outs[i].name == h && outs[i].in != in)
				return 1;
		return 0;
	}
	if (hident_named(path, &id))
		return 0;
	unsigned long long file = file_key(&id);
	for (size_t i = 0; i < out_count; i++)
		if (outs[i].file == file && (outs[i].name != h || (made && outs[i].in != in)))
			return 1;
	return 0;
}

/*
 * An existing output that may not be written: said, and the run's
 * status tells it; a page file ends the run.  The stream that drops
 * what would have gone there.
 */
static hfile *keep_back(const char *path)
{
	if (option_set.split_mode)
		fatal_error(M_ABORT);
	print_note(N_KEPT1);
	print_name(path);
	print_note(N_KEPT2);
	out_kept = 1;
	pv_kept();
	return hopen("NUL", "w");
}

/*
 * Compose the current output's name into path from the template pieces,
 * the input's name and the page number, announce it, and open it: the
 * new stream, the null device when an existing output may not be
 * overwritten, or out_stream as it is without an out_file; under
 * --check a stream that drops everything, once the file could open.
 */
hfile *open_output(char *path, const char *drv, const char *dir,
    const char *name, const char *ext, const char *in_name)
{
	u8 split = option_set.split_mode;
	u16 tries = 0;

	/* a device takes every page in turn, as standard output does */
	if (out_dev)
		merge_path(path, drv, dir, name, ext);
	else
		for (;;) {
			output_name(path, drv, dir, name, ext, in_name, (u16)(page_no + page_offset));
			/* the free-name search: step over page files already there */
			if (!split || option_set.overwrite != 2 || !out_file ||
			    !file_exists(path) || ++tries == 0)
				break;
			page_offset++;
		}
	print_note(N_PROC1);
	print_name(in_path);
	if (out_file) {
		print_note(N_ARROW);
		print_name(path);
	}
	print_note(N_PROC2);
	pv_file(out_file ? path : "-", long_set.check);
	if (!out_file || (out_dev && out_stream != hout))
		return out_stream;
	/*
	 * nothing the run reads is written over: input, signature, response
	 * files, the program itself (its option area)
	 */
	if (same_file(in_path, path) || (sig_stream && hident_is(path, &sig_ident)) ||
	    is_response_file(path) || (pv_on && same_file(preview_path, path)) ||
	    same_file(own_exe_path, path) || is_input(path))
		fatal_error(M_SAMEFILE);
	/* a check writes nothing and asks nothing: would the file open? */
	if (long_set.check) {
		if (other_output(path, name, ext))
			return keep_back(path);
		hfile *f = hopen_check(path);
		if (!f)
			fatal_error(M_OUTOPEN);
		add_output(name_key(path), path); /* by name: a check makes no file */
		return f;
	}
	hfile *f;
	/* a descriptor of the run is written through: nothing is replaced */
	if (file_exists(path) && !hheld_out(path) && (other_output(path, name, ext) || !confirm_overwrite()))
		f = keep_back(path);
	else if ((f = hopen_out(path)) != 0) /* in place only once it is whole */
		note_output(f, path);
	if (!f)
		fatal_error(M_OUTOPEN);
	return f;
}
