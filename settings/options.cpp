/*
 * options.cpp - the option parser: one text of options applied to the
 * settings record and the run values.  Any bad option ends the run.
 */
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "settings/settings.h"

static int up(int c)
{
	return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

/*
 * The number at the cursor: "+" is 1, "-" is 0, no digit is 1 (nothing
 * consumed), digits are their value, which must fit 16 bits.
 */
u16 parse_number(const char **cur)
{
	const char *p = *cur;
	unsigned long v = 0;

	if (*p == '+') {
		*cur = p + 1;
		return 1;
	}
	if (*p == '-') {
		*cur = p + 1;
		return 0;
	}
	if (*p < '0' || *p > '9')
		return 1;
	while (*p >= '0' && *p <= '9') {
		v = v * 10 + (*p++ - '0');
		if (v > 0xFFFF)
			fatal_error(M_BADNUM);
	}
	*cur = p;
	return (u16)v;
}

/* The value must lie in 0..max; the byte to store. */
static u8 ranged(u16 v, u16 max)
{
	if (v > max)
		fatal_error(M_BADNUM);
	return (u8)v;
}

/* When the byte at *p is the second letter l, step past it. */
static int second(const char **p, int l)
{
	if (up((u8)**p) != l)
		return 0;
	(*p)++;
	return 1;
}

/*
 * /S with a value: the file name up to a blank, a control byte or "/".
 * The whole field is cleared first, so that no old bytes are stored.
 */
static void sig_name(const char **p)
{
	const char *s = *p;
	size_t n = 0;

	while ((u8)s[n] > 0x20 && s[n] != '/')
		n++;
	if (n >= sizeof option_set.signature_file)
		fatal_error(M_SIGLONG);
	memset(option_set.signature_file, 0, sizeof option_set.signature_file);
	memcpy(option_set.signature_file, s, n);
	*p = s + n;
}

/* /LT: 0 or 1 give 3 or 2 lines, 101..103 give 1..3; all else is refused. */
static void join_count(u16 n)
{
	if (n <= 1)
		option_set.join_lines = (u8)(3 - n);
	else if (n >= 101 && n <= 103)
		option_set.join_lines = (u8)(n - 100);
	else
		fatal_error(M_BADNUM);
}

static void set_preview(const char *path);

/*
 * A long option of this host at the cursor ("--utf8", "--fold",
 * "--check", "--output-utf8", "--help", "--version"), ending at a blank
 * or the end of the text, or "--preview=PATH", whose path is the rest
 * of the text: applied and stepped past, 1.  Any other text is left for
 * the option letters, 0.
 */
int long_option(const char **cur)
{
	static const char *const names[] = {
		"utf8", "fold", "help", "version", "check", "output-utf8", "preview="
	};
	const char *p = *cur;

	if (p[0] != '-' || p[1] != '-')
		return 0;
	p += 2;
	for (int i = 0; i < (int)(sizeof names / sizeof names[0]); i++) {
		size_t n = strlen(names[i]);
		if (strncmp(p, names[i], n) || (names[i][n - 1] != '=' &&
		    p[n] && p[n] != ' ' && p[n] != '\t'))
			continue;
		switch (i) {
		case 0: long_set.utf8 = 1; break;
		case 1: long_set.fold = 1; break;
		case 2: help_level = 2; break;
		case 3: version_request = 1; break;
		case 4: long_set.check = 1; break;
		case 5: long_set.out_utf8 = 1; break;
		case 6:
			set_preview(p + n);
			n = strlen(p);
			break;
		}
		*cur = p + n;
		return 1;
	}
	return 0;
}

/* --preview=PATH: the page is written there after the run. */
static void set_preview(const char *path)
{
	if (!path[0])
		fatal_error(M_BADOPT);
	free(preview_path);
	if (!(preview_path = strdup(path)))
		fatal_error(M_NOMEM);
}

/*
 * Apply every option of the text.  Returns 0, changing nothing, when the
 * text is no option argument (an absent text included); a text that
 * names a host path from the root is a file name, not options.
 */
int parse_options(const char *text)
{
	const char *p = text;

	if (!p)
		return 0;
	while (*p == ' ' || *p == '\t')
		p++;
	if (*p != '-' && *p != '/')
		return 0;
	if (p[0] == '-' && !p[1])
		return 0;	/* standard input or output, as every Unix tool has it */
	if (hpath_arg(p))
		return 0;	/* an absolute host path such as /dev/tty */
	while (long_option(&p))
		while (*p == ' ' || *p == '\t')
			p++;
	if (*p == '-' || *p == '/')
		p++;
	while (*p) {
		const char *q = p + strspn(p, " \t");
		if (q > p && long_option(&q)) {
			p = q;
			continue;
		}
		int c = up((u8)*p++);
		u16 v = parse_number(&p), n;

		switch (c) {
		case ' ': case '\t': case '\n': case '-': case '/':
			break;
		case 'A':
			if (second(&p, 'D'))
				option_set.end_marker = ranged(parse_number(&p), 2);
			else {
				option_set.post_mode = 0;
				sync_body_limit();
			}
			break;
		case 'B':
			option_set.post_mode = 1;
			sync_body_limit();
			break;
		case 'M':
			option_set.post_mode = 2;
			sync_body_limit();
			break;
		case 'C':
			if (second(&p, 'A'))
				option_set.nec_half_char = ranged(parse_number(&p), 1);
			else if (second(&p, 'H'))
				option_set.nec_half_rule = ranged(parse_number(&p), 1);
			else if (second(&p, 'J'))
				option_set.jis_rule = ranged(parse_number(&p), 3);
			else if (second(&p, 'K'))
				option_set.nec_rule = ranged(parse_number(&p), 3);
			else
				fatal_error(M_BADOPT);
			break;
		case 'D':
			if (second(&p, 'V')) {
				option_set.split_mode = ranged(parse_number(&p), 2);
				break;
			}
			if (v != 1)
				fatal_error(M_BADNUM);
			define_var(p);
			return 1;
		case 'E':
			option_set.msg_to_stdout = ranged(v, 1);
			break;
		case 'H':
			if (up((u8)p[0]) == 'E' && up((u8)p[1]) == 'L' &&
			    up((u8)p[2]) == 'P') {
				p += 3;
				help_level = 2;
			} else
				help_level = 1;
			break;
		case '?':
			help_level = 1;
			break;
		case 'K':
			option_set.machdep_check = ranged(v, 1);
			break;
		case 'L':
			if (second(&p, 'T'))
				join_count(parse_number(&p));
			else
				option_set.join_mode = ranged(v, 2);
			break;
		case 'N':
			if (second(&p, 'P'))
				article_no = (u16)(parse_number(&p) + 1);
			else if (second(&p, 'D'))
				pending_nd = (u16)(parse_number(&p) + 1);
			else if (second(&p, 'M'))
				pending_nm = (u16)(parse_number(&p) + 1);
			else if (second(&p, 'Y'))
				pending_ny = (u16)(parse_number(&p) + 1);
			else
				option_set.file_kind = ranged(v, 3);
			break;
		case 'O':
			option_set.overwrite = ranged(v, 2);
			break;
		case 'R':
			if (second(&p, 'P'))
				option_set.macro_scope = ranged(parse_number(&p), 3);
			else {
				if (v < 1)
					fatal_error(M_BADNUM);
				option_set.join_min = ranged(v, 79);
			}
			break;
		case 'S':
			if (second(&p, 'W'))
				option_set.sw_bits = ranged(parse_number(&p), 255);
			else if (v == 0)
				memset(option_set.signature_file, 0,
				    sizeof option_set.signature_file);
			else
				sig_name(&p);
			break;
		case 'T':
			n = ranged(v, 79);
			option_set.tab_size = (u8)(n == 1 ? 8 : n);
			break;
		case 'W':
			if (second(&p, 'P')) {
				parse_number(&p);
				list_request = 1;
			} else {
				option_set.embed_mode = ranged(v, 2);
				embed_request = 1;
			}
			break;
		default:
			fatal_error(M_BADOPT);
		}
	}
	return 1;
}
