/*
 * options.cpp - the option parser: one text of options applied to the
 * settings record and the run values.  Any bad option ends the run.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "settings/settings.h"

opt_origin opt_from;	     /* where the text being read came from */
static const char *opt_text; /* the text being read, as written */
static int sig_cut;	     /* a /S+ name of the text ended at a "/" */

/*
 * A refused option: the fatal line (name, when not 0, shown at its "%s"
 * as a file name is), then a line naming the text as it was written and
 * where it came from, and after a /S+ name cut at a "/" the hint that
 * --signature=PATH takes such a path.
 */
[[noreturn]] static void refused(const char *msg, const char *name)
{
	char num[64];

	fatal_begin_name(msg, name);
	fatal_piece(N_OPTAT1, 0);
	fatal_piece(opt_text ? opt_text : "", 1);
	fatal_piece(N_OPTAT2, 0);
	switch (opt_from.kind) {
	case OF_ARGS:
		fatal_piece(N_FROMARGS, 0);
		break;
	case OF_ENV:
		fatal_piece(N_FROMENV, 0);
		break;
	case OF_RESPONSE:
		fatal_piece(N_FROMRES, 0);
		fatal_piece(opt_from.name, 1);
		snprintf(num, sizeof num, N_FROMLINE, opt_from.num);
		fatal_piece(num, 0);
		break;
	case OF_PATTERN:
		snprintf(num, sizeof num, N_FROMPAT, opt_from.num);
		fatal_piece(num, 0);
		fatal_piece(opt_from.name, 1);
		break;
	}
	fatal_piece(N_OPTAT3, 0);
	if (sig_cut)
		fatal_piece(H_SIGPATH, 0);
	fatal_end();
}

/* A refused option whose message names nothing. */
[[noreturn]] static void bad_option(const char *msg)
{
	refused(msg, 0);
}

/* The text is refused whole with the message, as a bad option in it is. */
void option_refused(const char *text, const char *msg)
{
	opt_text = text;
	sig_cut = 0;
	bad_option(msg);
}

/* A --word that is no long option of this host, named up to its blank. */
[[noreturn]] static void unknown_long(const char *text, const char *word)
{
	char name[104];
	size_t n = strcspn(word, " \t");

	opt_text = text;
	if (n > 100)
		n = 100; /* enough to tell the word */
	memcpy(name, word, n);
	name[n] = 0;
	refused(M_NOLONG, name);
}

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
			bad_option(M_BADNUM);
	}
	*cur = p;
	return (u16)v;
}

/* The value must lie in 0..max; the byte to store. */
static u8 ranged(u16 v, u16 max)
{
	if (v > max)
		bad_option(M_BADNUM);
	return (u8)v;
}

/* When the byte at *p is the second letter l, step past it. */
static int second(const char **p, int l)
{
	if (up((u8)(**p)) != l)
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
		bad_option(M_SIGLONG);
	memset(option_set.signature_file, 0, sizeof option_set.signature_file);
	memcpy(option_set.signature_file, s, n);
	*p = s + n;
	if (s[n] == '/')
		sig_cut = 1;
}

/*
 * --signature=PATH: the whole rest of the text is the file's path, "/"
 * and blanks included; an empty path is no signature, as /S0.
 */
static void sig_path(const char *s)
{
	size_t n = strlen(s);

	if (n >= sizeof option_set.signature_file)
		bad_option(M_SIGLONG);
	memset(option_set.signature_file, 0, sizeof option_set.signature_file);
	memcpy(option_set.signature_file, s, n);
}

/* --preview=PATH: the page is written there after the run;
 * the whole rest of the text is the path, "-" standard output.  The
 * page is one for the whole run: a file's own options (MOXELO0..9) do
 * not move it. */
static void set_preview(const char *path)
{
	if (!path[0])
		bad_option(M_BADOPT);
	if (opt_from.kind == OF_PATTERN)
		return;
	free(preview_path);
	if (!(preview_path = strdup(strcmp(path, "-") ? path : "/dev/stdout")))
		fatal_error(M_NOMEM);
}

/* /LT: 0 or 1 give 3 or 2 lines, 101..103 give 1..3; all else is refused. */
static void join_count(u16 n)
{
	if (n <= 1)
		option_set.join_lines = (u8)(3 - n);
	else if (n >= 101 && n <= 103)
		option_set.join_lines = (u8)(n - 100);
	else
		bad_option(M_BADNUM);
}

/* =====================================================================
 * Long options
 */

enum {
	LO_UTF8,
	LO_SJIS,
	LO_FOLD,
	LO_SIGNATURE,
	LO_CHECK,
	LO_OUTUTF8,
	LO_PREVIEW,
	LO_HELP,
	LO_VERSION
};

/*
 * The long options of this host, in the order --help lists them.  A
 * name with "=" takes the rest of its text, whatever bytes it holds, as
 * its value; what follows the "=" only names the value in the help.
 */
const long_opt long_options[] = {
	/* by LO_ */
	{ "utf8", "入力・署名・レスポンスファイルをUTF-8として読む" },
	{ "sjis", "どのファイルもShift-JISとして読む(UTF-8と見ない)" },
	{ "fold", "長い行を80桁以内に折り返して読む(行の長さの制限なし)" },
	{ "signature=PATH", "署名ファイルのパス. \"/\"を含むパスも指定できる" },
	{ "check", "何も書き込まずに処理し, 結果と終了コードだけを得る" },
	{ "output-utf8", "出力ファイル(標準出力)をUTF-8で書く" },
	{ "preview=PATH", "出力をPC-98の80桁画面のとおりHTMLで見せるページを作る" },
	{ "help", "このHelpを標準出力に表示する" },
	{ "version", "バージョンを表示する" },
};
const int long_option_count = sizeof long_options / sizeof long_options[0];

/* The bytes of a long option's name that the word must hold, its "=" included. */
static size_t long_len(const char *name)
{
	const char *eq = strchr(name, '=');

	return eq ? (size_t)(eq - name) + 1 : strlen(name);
}

/* The long option whose name the word at p (past its "--") is, or -1. */
static int long_index(const char *p)
{
	for (int i = 0; i < long_option_count; i++) {
		const char *name = long_options[i].name;
		size_t n = long_len(name);
		if (strncmp(p, name, n))
			continue;
		if (name[n - 1] == '=' || !p[n] || p[n] == ' ' || p[n] == '\t')
			return i;
	}
	return -1;
}

/* The word of a long option at p: "--" and a byte that is no blank. */
static int long_word(const char *p)
{
	return p[0] == '-' && p[1] == '-' && (u8)p[2] > 0x20;
}

/*
 * A text that begins, after blanks, with a --word that is no long
 * option is refused, naming the word; any other text passes.
 */
void check_long_word(const char *text)
{
	const char *p = text + strspn(text, " \t");

	if (long_word(p) && long_index(p + 2) < 0)
		unknown_long(text, p);
}

/*
 * A long option of this host at the cursor ("--utf8", "--sjis", "--fold",
 * "--signature=PATH", "--check", "--output-utf8", "--preview=PATH",
 * "--help", "--version"), ending at a blank or the
 * end of the text: applied and stepped past, 1.  Any other --word is
 * refused.  A text that is no --word is left for the option letters, 0.
 */
int long_option(const char **cur)
{
	const char *p = *cur;

	if (!long_word(p))
		return 0;
	int i = long_index(p + 2);
	if (i < 0)
		unknown_long(opt_text, p);
	p += 2 + long_len(long_options[i].name);
	switch (i) {
	case LO_UTF8:
		long_set.utf8 = 1;
		long_set.sjis = 0;
		break;
	case LO_SJIS:
		long_set.sjis = 1;
		long_set.utf8 = 0;
		break;
	case LO_FOLD: long_set.fold = 1; break;
	case LO_SIGNATURE:
		sig_path(p);
		p += strlen(p);
		break;
	case LO_CHECK: long_set.check = 1; break;
	case LO_OUTUTF8: long_set.out_utf8 = 1; break;
	case LO_PREVIEW:
		set_preview(p);
		p += strlen(p);
		break;
	case LO_HELP: help_level = 3; break;
	case LO_VERSION: version_request = 1; break;
	}
	*cur = p;
	return 1;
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
		return 0; /* standard input or output, as every Unix tool has it */
	if (hpath_arg(p))
		return 0; /* an absolute host path such as /dev/tty */
	opt_text = text;
	sig_cut = 0;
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
		case ' ':
		case '\t':
		case '\n':
		case '-':
		case '/':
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
				bad_option(M_BADOPT);
			break;
		case 'D':
			if (second(&p, 'V')) {
				option_set.split_mode = ranged(parse_number(&p), 2);
				break;
			}
			if (v != 1)
				bad_option(M_BADNUM);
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
					bad_option(M_BADNUM);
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
			bad_option(M_BADOPT);
		}
	}
	return 1;
}
