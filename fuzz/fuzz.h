/*
 * fuzz.h - what the fuzz targets share: a fatal error ends one input
 * instead of the process (exit is wrapped at link time and jumps back),
 * an environment of their own, the standard streams pointed at the null
 * device, and a reader that takes settings bytes from the front of an
 * input.
 */
#ifndef FUZZ_FUZZ_H
#define FUZZ_FUZZ_H

#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "driver/driver.h"
#include "fuzz/reader.h"
#include "join/join.h"
#include "macro/macro.h"
#include "settings/settings.h"
#include "text/text.h"

static jmp_buf fz_jmp;
static int fz_armed;
static int fz_status; /* what the program gave exit */

extern "C" void __real_exit(int status);

/* exit while an input runs ends that input only */
extern "C" void __wrap_exit(int status)
{
	if (fz_armed) {
		fz_armed = 0;
		fz_status = status;
		longjmp(fz_jmp, 1);
	}
	__real_exit(status);
}

/* Run the statement; a fatal error inside it ends it early. */
#define FZ_RUN(...) \
	do { \
		fz_armed = 1; \
		if (!setjmp(fz_jmp)) { \
			__VA_ARGS__; \
		} \
		fz_armed = 0; \
	} while (0)

/*
 * The environment the program sees (hgetenv and hputenv are wrapped at
 * link time).  The C library keeps every value ever set, so a variable
 * set anew for each input would grow without end; here a value lives
 * until fz_env_reset, which the next input calls.  A replaced value
 * stays readable until then, as it does in the C library.
 */
enum { FZ_ENVMAX = 40 }; /* variables at once; more is a full environment */

static char *fz_env[FZ_ENVMAX];
static int fz_env_n;
static std::vector<char *> fz_env_all; /* every text made since the reset */

static int fz_env_find(const char *name, size_t n)
{
	for (int i = 0; i < fz_env_n; i++)
		if (!strncmp(fz_env[i], name, n) && fz_env[i][n] == '=')
			return i;
	return -1;
}

extern "C" const char *__wrap__Z7hgetenvPKc(const char *name)
{
	int i = fz_env_find(name, strlen(name));

	return i < 0 ? 0 : strchr(fz_env[i], '=') + 1;
}

extern "C" int __wrap__Z7hputenvPKc(const char *def)
{
	const char *eq = strchr(def, '=');

	if (!eq || eq == def || eq - def >= 1024)
		return -1;
	int i = fz_env_find(def, (size_t)(eq - def));
	if (i < 0 && fz_env_n == FZ_ENVMAX)
		return -1;
	char *copy = strdup(def);
	fz_env_all.push_back(copy);
	fz_env[i < 0 ? fz_env_n++ : i] = copy;
	return 0;
}

/* As hputenv for each text in turn; nothing changes when one has no name. */
extern "C" int __wrap__Z11hputenv_allPKPKcm(const char *const *defs, size_t n)
{
	for (size_t i = 0; i < n; i++) {
		const char *eq = strchr(defs[i], '=');
		if (!eq || eq == defs[i] || eq - defs[i] >= 1024)
			return -1;
	}
	for (size_t i = 0; i < n; i++)
		if (__wrap__Z7hputenvPKc(defs[i]))
			return -1;
	return 0;
}

/* NAME and VALUE into the environment. */
static inline void fz_setenv(const char *name, const char *value)
{
	std::string def = std::string(name) + "=" + value;
	__wrap__Z7hputenvPKc(def.c_str());
}

/* An empty environment again. */
static inline void fz_env_reset(void)
{
	for (char *p : fz_env_all)
		free(p);
	fz_env_all.clear();
	fz_env_n = 0;
}

static hfile *fz_null_text, *fz_null_bin;

/* Messages, errors and output go to the null device. */
static inline void fz_quiet(void)
{
	if (!fz_null_text) {
		fz_null_text = hwrap(fopen("/dev/null", "w"), 1);
		fz_null_bin = hwrap(fopen("/dev/null", "w"), 0);
	}
	herr = fz_null_bin;
	msg_stream = fz_null_bin;
	out_stream = fz_null_text;
	hclearerr(fz_null_text);
}

/* Random settings in the ranges the option parser gives. */
static inline void fz_options(fz_reader *r)
{
	set_defaults();
	option_set.tab_size = (u8)fz_range(r, 0, 79);
	option_set.post_mode = (u8)fz_range(r, 0, 2);
	option_set.nec_rule = (u8)fz_range(r, 0, 3);
	option_set.jis_rule = (u8)fz_range(r, 0, 3);
	option_set.nec_half_rule = (u8)fz_range(r, 0, 1);
	option_set.nec_half_char = (u8)fz_range(r, 0, 1);
	option_set.sw_bits = (u8)fz_byte(r);
	option_set.join_mode = (u8)fz_range(r, 0, 2);
	option_set.join_lines = (u8)fz_range(r, 1, 3);
	option_set.join_min = (u8)fz_range(r, 1, 79);
	option_set.macro_scope = (u8)fz_range(r, 0, 3);
	ib_expand = expand_macros; /* as a run sets it */
	option_set.machdep_check = (u8)fz_range(r, 0, 1);
	option_set.end_marker = (u8)fz_range(r, 0, 2);
	option_set.msg_to_stdout = 1;
	sync_body_limit();
}

/* A fixed clock and a stored date from the input (any bytes). */
static inline void fz_clock(fz_reader *r)
{
	static const htime t = { 1994, 3, 9, 3, 21, 5, 7 };

	hset_clock(&t);
	u8 *s = (u8 *)&run_stamp;
	for (size_t i = 0; i < sizeof run_stamp; i++)
		s[i] = (u8)fz_byte(r);
	page_no = (u16)fz_byte(r);
	page_lines = (u16)(fz_byte(r) * 3);
	total_lines = (u16)(fz_byte(r) << 8 | fz_byte(r));
	total_pages = (u16)fz_byte(r);
	article_no = (u16)(fz_byte(r) << 8 | fz_byte(r));
}

/* A text stream reading the bytes; the FILE is returned for closing. */
static inline hfile *fz_stream(const uint8_t *p, size_t n, FILE **fp)
{
	static char none[1];

	*fp = fmemopen(n ? (void *)p : (void *)none, n, "r");
	return hwrap(*fp, 1);
}

static inline void fz_close(hfile *f, FILE *fp)
{
	if (f)
		hclose(f);
	if (fp)
		fclose(fp);
}

/*
 * Faults the sanitizers cannot see, as they stay inside one array: a
 * held line or the input buffer left without its terminator.
 */
static inline void fz_check_buffers(void)
{
	for (int i = 0; i < 3; i++)
		if (strnlen(held_text[i], HELDSZ) >= HELDSZ)
			__builtin_trap();
	if (held_count > 3 || strnlen(inbuf, LINESZ) >= LINESZ ||
	    ib_cursor < 0 || ib_cursor >= LINESZ)
		__builtin_trap();
}

/* A pass begins: paths, line number, an empty queue and input buffer. */
static inline void fz_fresh_pass(const char *in)
{
	snprintf(in_path, sizeof in_path, "%s", in);
	snprintf(out_path, sizeof out_path, "OUT.TXT");
	cur_file_name = in_path;
	cur_line_no = 0;
	held_count = 0;
	emit_enabled = 1;
	error_count = 0;
	article_end = 0;
	ib_reset();
}

/* At most max display lines of n columns from f, as a pass puts them. */
static inline void fz_body(hfile *f, char *buf, int n, int max)
{
	for (int k = 0; k < max; k++) {
		u16 flags = (u16)ibgets(f, buf, n);
		if (flags & IB_END)
			break;
		flags |= check_line(buf);
		put_line(buf, flags);
		fz_check_buffers();
	}
}

#endif
