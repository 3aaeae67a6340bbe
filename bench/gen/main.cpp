/*
 * main.cpp - moxel_textgen: write generated Shift-JIS article text.
 *
 *   moxel_textgen clean|dirty SIZE [SEED] > FILE
 *   moxel_textgen articles SIZE > FILE   a ".." file of 8 KiB articles
 *   moxel_textgen files N SIZE DIR       N files of about SIZE bytes
 *
 * SIZE may end in K or M (binary units).
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "bench/gen/textgen.h"

static size_t size_arg(const char *s)
{
	char *end;
	size_t n = strtoul(s, &end, 10);

	if (*end == 'K' || *end == 'k')
		n <<= 10;
	else if (*end == 'M' || *end == 'm')
		n <<= 20;
	return n;
}

static int put(const std::string &s, FILE *f)
{
	return fwrite(s.data(), 1, s.size(), f) == s.size() ? 0 : -1;
}

int main(int argc, char **argv)
{
	if (argc >= 5 && !strcmp(argv[1], "files")) {
		long n = strtol(argv[2], 0, 10);
		size_t size = size_arg(argv[3]);
		for (long i = 0; i < n; i++) {
			char path[4096];
			snprintf(path, sizeof path, "%s/A%07ld.TXT", argv[4], i);
			FILE *f = fopen(path, "wb");
			if (!f || put(gen_text(size, 0, (unsigned)i + 1), f) || fclose(f)) {
				perror(path);
				return 1;
			}
		}
		return 0;
	}
	if (argc >= 3 && !strcmp(argv[1], "articles")) {
		size_t size = size_arg(argv[2]), done = 0;
		std::string a = "..\r\n";
		for (unsigned i = 1; done < size; i++) {
			a += gen_text(8 << 10, 0, i);
			a += "..\r\n";
			done += a.size();
			if (put(a, stdout))
				return 1;
			a.clear();
		}
		return 0;
	}
	if (argc < 3 || (strcmp(argv[1], "clean") && strcmp(argv[1], "dirty"))) {
		fprintf(stderr, "usage: moxel_textgen clean|dirty SIZE [SEED]\n"
				"       moxel_textgen articles SIZE\n"
				"       moxel_textgen files N SIZE DIR\n");
		return 2;
	}
	unsigned seed = argc > 3 ? (unsigned)strtoul(argv[3], 0, 10) : 1;
	return put(gen_text(size_arg(argv[2]), !strcmp(argv[1], "dirty"), seed), stdout) ? 1 : 0;
}
