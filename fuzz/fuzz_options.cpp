/*
 * fuzz_options.cpp - the option parser on random texts, from the
 * defaults; definitions made with /D are dropped after each text.
 */
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	char *text = (char *)malloc(size + 1);

	fz_quiet();
	set_defaults();
	memcpy(text, data, size);
	text[size] = 0;
	FZ_RUN(parse_options(text));
	drop_definitions();
	free(text);
	return 0;
}
