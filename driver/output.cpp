/*
 * output.cpp - stand-in output naming: the output opened as given.
 * Replaced by the real naming, splitting and overwrite policy.
 */
#include <string.h>

#include "console/console.h"
#include "driver/driver.h"
#include "settings/settings.h"

static void copyn(char *dst, const char *src, size_t n, size_t size)
{
	if (n >= size)
		n = size - 1;
	memcpy(dst, src, n);
	dst[n] = 0;
}

void split_path(const char *path, char *drv, char *dir, char *name, char *ext)
{
	const char *p = path, *sep = 0, *dot = 0;

	while (*p == ' ')
		p++;
	drv[0] = 0;
	if (p[0] && p[1] == ':') {
		copyn(drv, p, 2, DRVSZ);
		p += 2;
	}
	for (const char *q = p; *q; q++)
		if (*q == '\\' || *q == '/')
			sep = q;
	const char *rest = sep ? sep + 1 : p;
	copyn(dir, p, rest - p, DIRSZ);
	for (const char *q = rest; *q; q++)
		if (*q == '.')
			dot = q;
	if (!dot)
		dot = rest + strlen(rest);
	copyn(name, rest, dot - rest, NAMESZ);
	copyn(ext, dot, strlen(dot), EXTSZ);
}

void merge_path(char *path, const char *drv, const char *dir,
    const char *name, const char *ext)
{
	path[0] = 0;
	if (*drv) {
		path[0] = drv[0];
		path[1] = ':';
		path[2] = 0;
	}
	strcat(path, dir);
	size_t n = strlen(dir);
	if (n && dir[n - 1] != '\\' && dir[n - 1] != '/')
		strcat(path, "\\");
	strcat(path, name);
	strcat(path, ext);
}

void fill_wildcards(const char *src, char *tmpl) {}
int file_exists(const char *path) { return hexists(path); }
int confirm_overwrite(void) { return 1; }
int same_file(const char *a, const char *b) { return hsame_file(a, b); }

hfile *open_fallback(const char *name, const char *mode)
{
	return hopen(name, mode);
}

hfile *open_output(char *path, const char *drv, const char *dir,
    const char *name, const char *ext, const char *in_name)
{
	print_note(N_PROC1);
	print_note(in_path);
	if (out_file) {
		print_note(N_ARROW);
		print_note(path);
	}
	print_note(N_PROC2);
	if (!out_file)
		return out_stream;
	hfile *f = hopen(path, "w");
	if (!f)
		fatal_error(M_OUTOPEN);
	return f;
}
