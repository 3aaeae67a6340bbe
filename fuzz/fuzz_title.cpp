/*
 * fuzz_title.cpp - the title line: a random article and a random
 * signature file (or none) under random settings; the title is read and
 * composed, then the body lines left in the input are read as a pass
 * does, the cut rest of the title first.
 */
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	fz_reader r = { data, size };
	FILE *in_fp = 0, *sig_fp = 0;
	char *buf = (char *)malloc(LINESZ);

	fz_quiet();
	fz_options(&r);
	fz_clock(&r);
	int with_sig = fz_byte(&r) & 1;
	/* the signature: a length from the input, then its bytes */
	size_t sl = fz_byte(&r) | fz_byte(&r) << 8;
	if (sl > r.n)
		sl = r.n;
	fz_fresh_pass("A.TXT");
	snprintf(option_set.signature_file, sizeof option_set.signature_file,
	    "SIG.TXT");
	sig_title[0] = 0;
	sig_stream = with_sig ? fz_stream(r.p, sl, &sig_fp) : 0;
	in_stream = fz_stream(r.p + sl, r.n - sl, &in_fp);
	FZ_RUN({
		read_title();
		emit_title();
		cur_section = 3;
		fz_body(in_stream, buf, 80, 64);
		emit_title(); /* as at a page break */
		while (flush_joined() > 0)
			;
	});
	fz_close(in_stream, in_fp);
	fz_close(sig_stream, sig_fp);
	in_stream = sig_stream = 0;
	free(buf);
	return 0;
}
