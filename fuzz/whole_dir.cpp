/*
 * whole_dir.cpp - the private directory of the whole-run target: made
 * once, emptied for every input, removed at exit (and those that runs
 * which crashed left behind, at start); the files an input asks for,
 * kept so that a second run finds them as the first one did; and the
 * program image with its option area, an MZ or an ELF file.
 */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "fuzz/whole.h"

char fz_root[PATH_MAX];
int fz_root_fd = -1;

/* =====================================================================
 * The directory
 */

void fz_empty_dir(int fd)
{
	DIR *d = fdopendir(dup(fd));
	struct dirent *e;

	if (!d)
		return;
	rewinddir(d); /* the copy shares its position with fd */
	while ((e = readdir(d)) != 0) {
		if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
			continue;
		if (unlinkat(fd, e->d_name, 0) == 0)
			continue;
		int sub = openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
		if (sub >= 0) {
			fz_empty_dir(sub);
			close(sub);
		}
		unlinkat(fd, e->d_name, AT_REMOVEDIR);
	}
	closedir(d);
}

void fz_remove_root(void)
{
	if (fz_root_fd < 0)
		return;
	fz_empty_dir(fz_root_fd);
	close(fz_root_fd);
	fz_root_fd = -1;
	rmdir(fz_root);
}

void fz_remove_stale_roots(const char *tmp)
{
	DIR *d = opendir(tmp);
	struct dirent *e;
	long pid;

	if (!d)
		return;
	while ((e = readdir(d)) != 0) {
		if (sscanf(e->d_name, "moxel-fuzz.%ld.", &pid) != 1 ||
		    kill((pid_t)pid, 0) == 0 || errno != ESRCH)
			continue;
		int fd = openat(dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
		if (fd >= 0) {
			fz_empty_dir(fd);
			close(fd);
		}
		unlinkat(dirfd(d), e->d_name, AT_REMOVEDIR);
	}
	closedir(d);
}

int fz_inside(const char *p)
{
	size_t n = strlen(fz_root);

	if (p[0] == '/') {
		if (strncmp(p, fz_root, n) || (p[n] && p[n] != '/'))
			return 0;
		p += n;
	}
	while (*p) {
		while (*p == '/')
			p++;
		size_t k = strcspn(p, "/");
		if (k == 2 && p[0] == '.' && p[1] == '.')
			return 0;
		p += k;
	}
	return 1;
}

/* =====================================================================
 * The files of one run
 */

enum { M_FILE,
	M_DIR,
	M_LINK,
	M_OLD };

struct made {
	std::string name, text; /* text: a link's target */
	int kind;
	unsigned mode;
};
static std::vector<made> made_files;

static void make(const made &m)
{
	if (m.kind == M_DIR) {
		mkdirat(fz_root_fd, m.name.c_str(), m.mode);
		return;
	}
	if (m.kind == M_LINK) {
		symlinkat(m.text.c_str(), fz_root_fd, m.name.c_str());
		return;
	}
	int fd = openat(fz_root_fd, m.name.c_str(),
	    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd < 0)
		return;
	if (!m.text.empty() && write(fd, m.text.data(), m.text.size()) !=
				   (ssize_t)m.text.size()) {
		/* a short file is one more case */
	}
	if (m.mode != 0644)
		fchmod(fd, m.mode);
	if (m.kind == M_OLD) {
		struct timespec ts[2] = { { time(0) - 7200, 0 }, { time(0) - 7200, 0 } };
		futimens(fd, ts);
	}
	close(fd);
}

static void keep(const made &m)
{
	made_files.push_back(m);
	make(m);
}

void fz_files_clear(void)
{
	made_files.clear();
}

void fz_put_text(const char *name, const std::string &s, unsigned mode)
{
	keep({ name, s, M_FILE, mode });
}

void fz_put_dir(const char *name)
{
	keep({ name, "", M_DIR, 0755 });
}

void fz_put_link(const char *name, const char *to)
{
	keep({ name, to, M_LINK, 0 });
}

void fz_put_old(const char *name, const std::string &s)
{
	keep({ name, s, M_OLD, 0644 });
}

void fz_remake(void)
{
	fz_empty_dir(fz_root_fd);
	for (const made &m : made_files)
		make(m);
}

void fz_snapshot(int fd, const std::string &at, fz_tree &out)
{
	DIR *d = fdopendir(dup(fd));
	struct dirent *e;

	if (!d)
		return;
	rewinddir(d);
	std::vector<std::string> names;
	while ((e = readdir(d)) != 0)
		if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
			names.push_back(e->d_name);
	closedir(d);
	std::sort(names.begin(), names.end());
	for (const std::string &n : names) {
		int sub = openat(fd, n.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
		struct stat st;
		if (sub < 0 || fstat(sub, &st) != 0) {
			out.push_back({ at + n, "?" });
		} else if (S_ISDIR(st.st_mode)) {
			out.push_back({ at + n + "/", "" });
			fz_snapshot(sub, at + n + "/", out);
		} else {
			std::string text;
			char buf[4096];
			ssize_t k;
			while ((k = read(sub, buf, sizeof buf)) > 0)
				text.append(buf, (size_t)k);
			out.push_back({ at + n, text });
		}
		if (sub >= 0)
			close(sub);
	}
}

/* =====================================================================
 * The program image
 */

/* An unsigned value of n bytes at off, in either byte order. */
static void put(std::string &b, size_t off, unsigned long long v, int n, int big)
{
	if (b.size() < off + (size_t)n)
		b.resize(off + (size_t)n, '\0');
	for (int i = 0; i < n; i++)
		b[off + (size_t)(big ? n - 1 - i : i)] = (char)(v >> (8 * i));
}

/*
 * A small ELF file: its header, up to three program headers and three
 * sections over 64 bytes of contents, the tables after the header.  k[1]
 * chooses the class, the byte order, the counts and extended numbering;
 * k[2] and k[3] one field to spoil and its new value.
 */
static std::string elf_image(const uint8_t *k)
{
	int wide = k[1] & 1, big = k[1] >> 1 & 1, w = wide ? 8 : 4;
	unsigned phnum = k[1] >> 2 & 3, shnum = k[1] >> 4 & 3, ext = k[1] >> 6 & 1;
	size_t hs = wide ? 64 : 52, phsz = wide ? 56 : 32, shsz = wide ? 64 : 40;
	size_t phoff = hs, shoff = phoff + phnum * phsz, data = shoff + shnum * shsz;
	std::string b(data + 64, '\0');

	b.replace(0, 4, "\x7f"
			"ELF");
	b[4] = (char)(wide ? 2 : 1);
	b[5] = (char)(big ? 2 : 1);
	b[6] = 1;
	put(b, wide ? 32 : 28, phnum ? phoff : 0, w, big);
	put(b, wide ? 40 : 32, shnum ? shoff : 0, w, big);
	size_t h = wide ? 52 : 40;
	put(b, h, hs, 2, big);
	put(b, h + 2, phsz, 2, big);
	put(b, h + 4, ext && shnum ? 0xffff : phnum, 2, big);
	put(b, h + 6, shsz, 2, big);
	put(b, h + 8, ext ? 0 : shnum, 2, big);
	for (unsigned i = 0; i < phnum; i++) {
		size_t e = phoff + i * phsz;
		put(b, e, i == 0 && (k[2] & 0x80) ? 0 : 1, 4, big); /* PT_NULL or PT_LOAD */
		put(b, e + (wide ? 8 : 4), data + 16 * i, w, big);
		put(b, e + (wide ? 32 : 16), 16, w, big);
	}
	for (unsigned i = 0; i < shnum; i++) {
		size_t e = shoff + i * shsz;
		put(b, e + 4, i == 0 ? 0 : (k[2] & 0x40) ? 8
							 : 1,
		    4, big);
		put(b, e + (wide ? 24 : 16), data + 16 * i, w, big);
		put(b, e + (wide ? 32 : 20), i == 0 ? 0 : 48, w, big);
		if (i == 0 && ext) { /* the counts that did not fit */
			put(b, e + (wide ? 32 : 20), shnum, w, big);
			put(b, e + (wide ? 44 : 28), phnum, 4, big);
		}
	}
	unsigned long long v = k[3];
	switch (k[2] & 7) {
	case 1:
		b[4] = (char)v; /* a class, or a byte order, not known */
		b[5] = (char)(v >> 4);
		break;
	case 2:
		put(b, h + 2, v % 64, 2, big); /* entries smaller than their fields */
		put(b, h + 6, v % 64, 2, big);
		break;
	case 3:
		if (phnum) /* a segment past the end */
			put(b, phoff + (wide ? 8 : 4), data + v * 16, w, big);
		break;
	case 4:
		if (shnum > 1) /* a section larger than the file */
			put(b, shoff + shsz + (wide ? 32 : 20), v << 24 | 1, w, big);
		break;
	case 5:
		put(b, wide ? 40 : 32, shnum ? shoff + v * 8 : v, w, big);
		break;
	case 6:
		put(b, h, 52 + v * 8, 2, big); /* a header claiming more */
		break;
	case 7:
		b.resize(data / 2 + v % 32); /* a file cut short */
		break;
	}
	return b;
}

/* A small MZ image of 64 bytes, whole or spoiled. */
static std::string mz_image(unsigned kind)
{
	std::string img(64, '\0');

	img[0] = 'M';
	img[1] = 'Z';
	img[2] = 64; /* bytes in the last page */
	img[4] = 1;  /* pages */
	switch (kind % 8) {
	case 1:
		img[2] = 0;
		img[4] = 3; /* an image longer than the file */
		break;
	case 2:
		img[0] = 'X'; /* no known header */
		break;
	case 3:
		img.resize(10); /* a short header */
		break;
	case 4:
		img[0] = 'Z';
		img[1] = 'M';
		break;
	}
	return img;
}

void fz_put_image(const uint8_t *k, const std::string &area)
{
	unsigned kind = k[0];
	std::string img = k[1] & 0x80 ? elf_image(k) : mz_image(kind);

	switch (kind / 8 % 4) {
	case 1:
		img += "MOXEL-OPTION-AREA\n";
		img += area;
		break;
	case 2:
		img += "MOXEL-OPTION-AREA\n";
		img += area.substr(0, area.size() / 2);
		break;
	case 3:
		img += "MOXEL-OPTION-ARE?\n";
		img += area;
		break;
	}
	fz_put_dir("BIN");
	if (kind / 32 % 4 == 3)
		return; /* no program file at all */
	fz_put_text("BIN/MOXEL.EXE", img, kind / 32 % 4 == 2 ? 0444 : 0755);
	/* a new copy that a killed run left beside it, or a file of the user's by that name */
	if (k[4] & 1)
		fz_put_text("BIN/.MOXEL.EXE.new", k[4] & 2 ? img : std::string("notes\r\n"));
}
