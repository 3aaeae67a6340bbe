/*
 * fuzz_macro.cpp - macro expansion of one random line in its 1024-byte
 * buffer, with a fixed clock, a random stored date and counters, random
 * switches, paths and environment, in the title, body or signature.
 */
#include "fuzz/fuzz.h"

static const int sections[3] = { 1, 3, 99 };

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	fz_reader r = { data, size };
	char *line = (char *)malloc(LINESZ);

	fz_quiet();
	set_defaults();
	fz_clock(&r);
	option_set.sw_bits = (u8)fz_byte(&r);
	option_set.msg_to_stdout = 1;
	cur_section = sections[fz_byte(&r) % 3];
	emit_enabled = fz_byte(&r) & 1;
	/* the paths: a length from the input, then the bytes */
	size_t pl = fz_byte(&r);
	if (pl > r.n)
		pl = r.n;
	memcpy(in_path, r.p, pl);
	in_path[pl] = 0;
	r.p += pl;
	r.n -= pl;
	snprintf(out_path, sizeof out_path, "B:\\\x95\\OUT\\NAME.EXT");
	fz_env_reset();
	fz_setenv("E", "value");
	fz_setenv("LONG", "0123456789012345678901234567890123456789"
			  "0123456789012345678901234567890123456789"
			  "0123456789012345678901234567890123456789");
	fz_setenv("DOLLAR", "$d$$t$");
	size_t n = r.n < LINESZ - 1 ? r.n : LINESZ - 1;
	memcpy(line, r.p, n);
	line[n] = 0;
	FZ_RUN(expand_macros(line));
	free(line);
	return 0;
}
