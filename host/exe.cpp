/*
 * exe.cpp - the running program's own executable on Linux: where its
 * path is, the files beside it, and where its load image ends (ELF, or
 * an MZ file as DOS loads it).  Its replacement on disk is replace.cpp.
 */
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"
#include "host/local.h"

/*
 * The host's own record of the running program.  When another run has
 * just put a new file in its place, the record names the old one as
 * deleted; the program's file is then the one at the same path.
 */
int hexe_path(char *out, int size)
{
	static const char gone[] = " (deleted)";
	ssize_t n = readlink("/proc/self/exe", out, (size_t)size - 1);
	size_t g = sizeof gone - 1;
	struct stat st;

	if (n <= 0 || n >= size - 1)
		return -1;
	out[n] = 0;
	if ((size_t)n > g && !strcmp(out + n - g, gone) && stat(out, &st) != 0) {
		out[n - g] = 0;
		if (stat(out, &st) != 0)
			out[n - g] = gone[0];
	}
	return 0;
}

/* The directory of a host path, with its last "/"; empty when it has none. */
void hpath_dir(const char *path, char *dir)
{
	const char *b = strrchr(path, '/');
	size_t n = b ? (size_t)(b - path) + 1 : 0;

	memcpy(dir, path, n);
	dir[n] = 0;
}

/*
 * The DOS name is one piece: a last "." is an empty extension, and a
 * name missing as written is looked up without regard to case.
 */
hfile *hopen_beside(const char *dir, const char *name, const char *mode)
{
	char piece[PATHSZ], path[PATHSZ];
	struct stat st;
	size_t dl = strlen(dir), k = strlen(name);

	if (!k || dl + k >= PATHSZ)
		return 0;
	memcpy(piece, name, k + 1);
	if (k > 1 && piece[k - 1] == '.' && strcmp(piece, ".."))
		piece[--k] = 0;
	memcpy(path, dir, dl);
	memcpy(path + dl, piece, k + 1);
	if (lstat(path, &st) != 0 && !hn_find_nocase(dir, piece))
		memcpy(path + dl, piece, strlen(piece) + 1);
	return hopen_path(path, mode);
}

/* No resident guard on this system: every call comes back with carry set. */
__attribute__((weak)) int hguard_call(int ax, int bx, int dx, int *rax, int *rcx)
{
	if (rax)
		*rax = 1;
	if (rcx)
		*rcx = 0;
	return 1;
}

/* =====================================================================
 * End of the load image
 */

typedef unsigned long long u64;

static int elf_big; /* the ELF file is big-endian */

/* An unsigned field of n bytes (2, 4 or 8) in the file's byte order. */
static u64 field(const u8 *p, int n)
{
	u64 v = 0;

	for (int i = 0; i < n; i++)
		v |= (u64)p[elf_big ? n - 1 - i : i] << (8 * i);
	return v;
}

/* n bytes at pos of f; 0 when all arrived. */
static int read_at(hfile *f, u64 pos, void *buf, size_t n)
{
	if (pos > (u64)LONG_MAX || hseek(f, (long)pos))
		return -1;
	return hread(buf, n, f) == n ? 0 : -1;
}

/*
 * Stretch end over the piece [off, off + n * size) of a file of fsize
 * bytes; -1 when the piece does not lie inside the file.
 */
static int cover(u64 off, u64 n, u64 size, u64 fsize, u64 *end)
{
	if (off > fsize || (size && n > (fsize - off) / size))
		return -1;
	if (off + n * size > *end)
		*end = off + n * size;
	return 0;
}

/*
 * Where an ELF file's contents end: the furthest end of its header,
 * program header table, segments, section contents and section header
 * table.  -1 when a table or piece lies outside the file.
 */
static long elf_end(hfile *f, const u8 *id, u64 fsize)
{
	u8 eh[64], ent[64];
	int wide = id[4] == 2; /* ELFCLASS64 */

	if ((id[4] != 1 && !wide) || (id[5] != 1 && id[5] != 2))
		return -1;
	elf_big = id[5] == 2;
	if (read_at(f, 0, eh, wide ? 64 : 52))
		return -1;
	/* offsets of the header fields for ELF32 and ELF64 */
	u64 phoff = wide ? field(eh + 32, 8) : field(eh + 28, 4);
	u64 shoff = wide ? field(eh + 40, 8) : field(eh + 32, 4);
	const u8 *h = eh + (wide ? 52 : 40);
	u64 ehsize = field(h, 2), phsz = field(h + 2, 2), phnum = field(h + 4, 2);
	u64 shsz = field(h + 6, 2), shnum = field(h + 8, 2);
	u64 phneed = wide ? 56 : 32, shneed = wide ? 64 : 40;
	u64 hsize = wide ? 64 : 52; /* the header itself, whatever ehsize claims */
	u64 end = ehsize > hsize ? ehsize : hsize;

	if (shoff) {
		if (shsz < shneed || read_at(f, shoff, ent, shneed))
			return -1;
		/* extended numbering: the counts live in section 0 */
		if (shnum == 0)
			shnum = wide ? field(ent + 32, 8) : field(ent + 20, 4);
		if (phnum == 0xffff)
			phnum = field(ent + (wide ? 44 : 28), 4);
		if (cover(shoff, shnum, shsz, fsize, &end))
			return -1;
	} else
		shnum = 0;
	if (phnum) {
		if (phsz < phneed || cover(phoff, phnum, phsz, fsize, &end))
			return -1;
	}
	for (u64 i = 0; i < phnum; i++) {
		if (read_at(f, phoff + i * phsz, ent, phneed))
			return -1;
		if (field(ent, 4) == 0) /* PT_NULL: an unused entry */
			continue;
		u64 off = wide ? field(ent + 8, 8) : field(ent + 4, 4);
		u64 sz = wide ? field(ent + 32, 8) : field(ent + 16, 4);
		if (cover(off, sz, 1, fsize, &end))
			return -1;
	}
	for (u64 i = 0; i < shnum; i++) {
		if (read_at(f, shoff + i * shsz, ent, shneed))
			return -1;
		u64 type = field(ent + 4, 4);
		if (type == 0 || type == 8) /* SHT_NULL, SHT_NOBITS: nothing in the file */
			continue;
		u64 off = wide ? field(ent + 24, 8) : field(ent + 16, 4);
		u64 sz = wide ? field(ent + 32, 8) : field(ent + 20, 4);
		if (cover(off, sz, 1, fsize, &end))
			return -1;
	}
	return end <= fsize ? (long)end : -1;
}

/*
 * Where the load image of the executable open in f ends: for an MZ file
 * from the page count (offset 4) and the bytes of its last page (offset
 * 2), for an ELF file from its tables.  -1 when the header is short or
 * unknown, or the image would end inside the MZ header or beyond the
 * file's end.  The stream's position is left anywhere.
 */
long himage_end(hfile *f)
{
	u8 head[16];
	struct stat st;

	if (fstat(fileno(f->fp), &st) != 0 || !S_ISREG(st.st_mode))
		return -1;
	if (read_at(f, 0, head, sizeof head))
		return -1;
	if (!memcmp(head, "\x7f"
			  "ELF",
		4))
		return elf_end(f, head, (u64)st.st_size);
	if (memcmp(head, "MZ", 2) && memcmp(head, "ZM", 2))
		return -1;
	u32 pages = head[4] | head[5] << 8, last = head[2] | head[3] << 8;
	u32 end = last ? (pages - 1) * 512 + last : pages * 512;
	end &= 0xffffffffUL; /* the sum is formed in 32 bits */
	if (end < sizeof head || end > (u64)st.st_size)
		return -1;
	return (long)end;
}
