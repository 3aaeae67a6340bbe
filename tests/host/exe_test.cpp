/*
 * exe_test.cpp - the own executable on the host: where the load image of
 * an ELF or MZ file ends, in either byte order and width, and a header
 * that points past the file or inside itself taken for no image.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/testutil.h"

namespace {

/* An unsigned value of n bytes at off, in either byte order. */
void put(std::string &b, size_t off, unsigned long long v, int n, bool big)
{
	if (b.size() < off + n)
		b.resize(off + n, '\0');
	// Byte i of the value, counted from the lowest, goes to off + i, or to off + n - 1 - i when
	// big: 0x0102 in two bytes then puts 0x02 at off + 1 and 0x01 at off.
	for (int i = 0; i < n; i++)
		b[off + (big ? n - 1 - i : i)] = (char)(v >> (8 * i));
}

struct piece {
	unsigned type; /* segment or section type */
	unsigned long long off, size;
};

/*
 * A small ELF file: header, program header table at phoff, section
 * header table at shoff, padded to size bytes.
 */
std::string elf(bool wide, bool big, size_t phoff, const std::vector<piece> &ph,
    size_t shoff, const std::vector<piece> &sh, size_t size)
{
	std::string b(size, '\0');
	int w = wide ? 8 : 4;
	size_t phsz = wide ? 56 : 32, shsz = wide ? 64 : 40;

	b.replace(0, 4, "\x7f"
			"ELF");
	b[4] = wide ? 2 : 1;
	b[5] = big ? 2 : 1;
	b[6] = 1;
	put(b, wide ? 32 : 28, ph.empty() ? 0 : phoff, w, big);
	put(b, wide ? 40 : 32, sh.empty() ? 0 : shoff, w, big);
	size_t h = wide ? 52 : 40;
	put(b, h, wide ? 64 : 52, 2, big);
	put(b, h + 2, phsz, 2, big);
	put(b, h + 4, ph.size(), 2, big);
	put(b, h + 6, shsz, 2, big);
	put(b, h + 8, sh.size(), 2, big);
	for (size_t i = 0; i < ph.size(); i++) {
		size_t e = phoff + i * phsz;
		put(b, e, ph[i].type, 4, big);
		put(b, e + (wide ? 8 : 4), ph[i].off, w, big);
		put(b, e + (wide ? 32 : 16), ph[i].size, w, big);
	}
	for (size_t i = 0; i < sh.size(); i++) {
		size_t e = shoff + i * shsz;
		put(b, e + 4, sh[i].type, 4, big);
		put(b, e + (wide ? 24 : 16), sh[i].off, w, big);
		put(b, e + (wide ? 32 : 20), sh[i].size, w, big);
	}
	b.resize(std::max(size, b.size()), '\0');
	return b;
}

/* An MZ header with its page count and last-page bytes, padded to size. */
std::string mz(unsigned pages, unsigned last, size_t size)
{
	// At least two bytes, so that the signature can be stored whatever the size; the last resize
	// cuts back to what was asked.
	std::string b(std::max<size_t>(size, 2), '\0');
	b[0] = 'M';
	b[1] = 'Z';
	if (size >= 6) {
		put(b, 2, last, 2, false);
		put(b, 4, pages, 2, false);
	}
	b.resize(size);
	return b;
}

/* An ELF file whose header names another size for itself (field at off). */
std::string with_ehsize(std::string b, size_t off, unsigned size)
{
	put(b, off, size, 2, false);
	return b;
}

long image_end_of(const std::string &bytes)
{
	std::string d = make_tmpdir();
	write_file(d + "/x", bytes);
	hfile *f = hopen((d + "/x").c_str(), "rb");
	// -2 keeps a file that did not open apart from the -1 that the cases expect of himage_end().
	if (!f)
		return -2;
	long r = himage_end(f);
	hclose(f);
	return r;
}

} // namespace

TEST(image_end, mz_and_elf_files)
{
	std::vector<piece> seg = { { 1, 0, 5000 } };
	std::vector<piece> secs = { { 0, 0, 0 }, { 1, 300, 100 }, { 8, 9000, 100000 } };
	struct {
		const char *what;
		std::string bytes;
		long end;
	} cases[] = {
		{ "MZ 4 pages, last 0", mz(4, 0, 2048), 2048 },
		{ "MZ 4 pages, last 0, area behind", mz(4, 0, 2100), 2048 },
		{ "MZ 3 pages, last 100", mz(3, 100, 1200), 1124 },
		{ "MZ image beyond the file", mz(4, 0, 1000), -1 },
		{ "MZ image inside its header", mz(0, 0, 600), -1 },
		{ "MZ 0 pages, last 100 wraps", mz(0, 100, 600), -1 },
		{ "header shorter than 16 bytes", mz(1, 0, 12), -1 },
		{ "neither ELF nor MZ", std::string(4000, 'a'), -1 },
		{ "segment ends last",
		    elf(true, false, 64, seg, 200, secs, 6000), 5000 },
		{ "section table ends last",
		    elf(true, false, 64, seg, 5100, secs, 6000),
		    5100 + 3 * 64 },
		{ "section contents end last",
		    elf(true, false, 64, { { 1, 0, 200 } }, 500,
			{ { 0, 0, 0 }, { 1, 900, 1100 } }, 2500),
		    2000 },
		{ "unused entries count nothing",
		    elf(true, false, 64, { { 0, 0, 9000 }, { 1, 0, 100 } }, 300,
			{ { 0, 0, 0 } }, 1000),
		    364 },
		{ "segment beyond the file",
		    elf(true, false, 64, seg, 200, secs, 4000), -1 },
		{ "section table beyond the file",
		    elf(true, false, 64, seg, 5990, secs, 6000), -1 },
		{ "ELF32",
		    elf(false, false, 52, { { 1, 0, 700 } }, 800,
			{ { 0, 0, 0 }, { 1, 52, 10 } }, 1000),
		    880 },
		{ "ELF32 big-endian",
		    elf(false, true, 52, { { 1, 0, 900 } }, 600,
			{ { 0, 0, 0 } }, 1000),
		    900 },
		{ "ELF64 big-endian",
		    elf(true, true, 64, seg, 5100, secs, 6000), 5292 },
		{ "ELF cut short",
		    elf(true, false, 64, seg, 200, secs, 6000).substr(0, 40),
		    -1 },
		{ "ELF64 header claiming no size",
		    with_ehsize(elf(true, false, 0, {}, 0, {}, 200), 52, 0),
		    64 },
		{ "ELF32 header claiming 4 bytes",
		    with_ehsize(elf(false, false, 0, {}, 0, {}, 200), 40, 4),
		    52 },
	};
	for (auto &c : cases)
		EXPECT_EQ(image_end_of(c.bytes), c.end) << c.what;
}

TEST(image_end, built_program_ends_where_its_file_ends)
{
	std::string prog = read_file(MOXEL_BIN);
	ASSERT_GT(prog.size(), 1000u);
	EXPECT_EQ(image_end_of(prog), (long)prog.size());
	EXPECT_EQ(image_end_of(prog + "MOXEL-OPTION-AREA\n" + std::string(200, '\x1a')),
	    (long)prog.size());
}
