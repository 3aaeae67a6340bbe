/*
 * fuzz_names.cpp - names: wildcard matching of a name against a pattern
 * and a pattern list, filling an output template, and splitting a path
 * into its pieces and joining them again.
 */
#include <string>

#include "fuzz/fuzz.h"

enum { TMPLSZ = NAMESZ + 16 + 8 };

/* The next piece of the input, up to a NUL byte (or all of it). */
static std::string piece(fz_reader *r)
{
	size_t k = strnlen((const char *)r->p, r->n);
	std::string s((const char *)r->p, k);
	r->p += k < r->n ? k + 1 : k;
	r->n -= k < r->n ? k + 1 : k;
	return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	fz_reader r = { data, size };
	std::string name = piece(&r), pat = piece(&r), list = piece(&r);
	std::string src = piece(&r), tmpl = piece(&r), path = piece(&r);

	fz_quiet();
	fz_env_reset();
	FZ_RUN({
		char *n = strdup(name.c_str()), *p = strdup(pat.c_str());
		upcase_name(n);
		upcase_name(p);
		match_name(n, p);
		free(p);
		std::string def = "MOXELF0=" + list;
		if (!hputenv(def.c_str()))
			pattern_list_match(n, "MOXELF0");
		free(n);

		/* a template of at most 8 bytes, a source of at most 8 */
		char t[TMPLSZ];
		snprintf(t, sizeof t, "%.8s", tmpl.c_str());
		std::string s = src.substr(0, 8);
		fill_wildcards(s.c_str(), t);

		char *pp = (char *)malloc(path.size() + 1);
		memcpy(pp, path.c_str(), path.size() + 1);
		char *drv = (char *)malloc(DRVSZ), *dir = (char *)malloc(DIRSZ);
		char *nm = (char *)malloc(NAMESZ), *ext = (char *)malloc(EXTSZ);
		char *out = (char *)malloc(PATHSZ);
		split_path(pp, drv, dir, nm, ext);
		merge_path(out, drv, dir, nm, ext);
		char *drv2 = (char *)malloc(DRVSZ), *dir2 = (char *)malloc(DIRSZ);
		char *nm2 = (char *)malloc(NAMESZ), *ext2 = (char *)malloc(EXTSZ);
		split_path(out, drv2, dir2, nm2, ext2);
		free(drv2);
		free(dir2);
		free(nm2);
		free(ext2);
		free(pp);
		free(drv);
		free(dir);
		free(nm);
		free(ext);
		free(out);
	});
	return 0;
}
