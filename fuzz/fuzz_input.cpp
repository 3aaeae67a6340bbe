/*
 * fuzz_input.cpp - the input pipeline: random bytes read as display lines
 * of 80, 60, 40 or 1024 columns, checked and handed to the join queue
 * under random settings, then the queue flushed and the end marker put.
 */
#include "fuzz/fuzz.h"

static const int widths[4] = { 80, 60, 40, 1024 };

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	fz_reader r = { data, size };
	FILE *fp = 0;
	char *buf = (char *)malloc(LINESZ);

	fz_quiet();
	fz_options(&r);
	fz_clock(&r);
	int n = widths[fz_byte(&r) & 3];
	cur_section = fz_byte(&r) & 1 ? 3 : 1;
	fz_fresh_pass("A:\\DIR\\IN.TXT");
	in_stream = fz_stream(r.p, r.n, &fp);
	FZ_RUN({
		fz_body(in_stream, buf, n, 4096);
		while (flush_joined() > 0)
			;
		if (option_set.end_marker)
			put_marker();
	});
	fz_close(in_stream, fp);
	in_stream = 0;
	free(buf);
	return 0;
}
