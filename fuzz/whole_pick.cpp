/*
 * whole_pick.cpp - what an input of the whole-run target chooses, a byte
 * of its settings at a time: option arguments of every kind with any
 * value, the names of inputs, outputs, response files, pattern lists
 * and PATH, the locale, the date, and the texts that follow the
 * settings bytes.  The same bytes always make the same choices, so a
 * corpus keeps its meaning.
 */
#include <stdio.h>

#include "fuzz/reader.h"
#include "fuzz/whole.h"
#include "host/host.h"

/* =====================================================================
 * Names and options
 */

static const char *const opt_names[] = {
	"A", "AD", "B", "M", "CA", "CH", "CJ", "CK", "DV", "E", "H", "HELP",
	"?", "K", "L", "LT", "NP", "ND", "NM", "NY", "N", "O", "RP", "R",
	"SW", "S", "T", "WP", "W", "D", "X", "C", " ", "\t", "-", "/",
	"--utf8", "--fold", "--help", "--version", "--x", "a", "lt", "s", "dv",
	"--check", "--output-utf8", "--sjis", "--preview=PRE.HTM", "--signature=SIG.TXT",
	"--preview=SUB", "--signature=NOSIG.TXT", "--preview=", "--preview=CON"
};

static const char *const sig_names[] = {
	"SIG.TXT", "sig.txt", "BSIG.TXT", "NOSIG.TXT", "SUB", "NUL",
	"A:SIG.TXT", "SUB\\SIG.TXT", "CON",
	"SIGNATURE-NAME-THAT-GOES-ON-AND-ON-AND-ON-AND-ON-AND-ON-AND-ON-AND-ON-"
	"AND-ON-AND-ON-AND-ON-AND-ON-AND-ON-AND-ON-AND-ON-AND-ON-AND-ON.TXT"
};

static const char *const in_names[] = {
	"IN.TXT", "*.TXT", "in.txt", "?N.TXT", "IN.*", "NONE.TXT", "SUB",
	"A:IN.TXT", "SUB\\DEEP.TXT", "NUL", "SIG.TXT", "OUT.TXT", "*.*",
	"  IN.TXT", ".\\IN.TXT", "SUB\\*.TXT", "B.TXT", "-",
	/* Shift-JIS names, one with a second byte that is "\\" */
	"表*.TXT", "*ト.TXT", "表.TXT", "?ソフト.TXT", "ｿﾌﾄ.*"
};

static const char *const out_names[] = {
	"OUT.TXT", "OUT.*", "*.OUT", "SUB", "SUB\\", "SUB\\*.*", "O?T.TXT",
	"IN.TXT", "SIG.TXT", "NUL", "CON", "OUT", "P*.TXT", "NOSUCH\\OUT.TXT",
	"*.*", "A:OUT.TXT", "in.TXT", "OUT.TXT.LONGER", "VERYLONGNAME.TEXT",
	"RESP.RSP", "BIN\\MOXEL.EXE", "OUT.", "OUT*.", "?", "-",
	/* descriptors the run holds, and links */
	"/dev/stdout", "/dev/stderr", "/dev/fd/3", "/proc/self/fd/0", "STDOUT",
	"FD3", "LNK.TXT", "LOOP.TXT", "SUB\\UP.TXT", "/dev/stdin", "/proc/thread-self/fd/3"
};

static const char *const patterns[] = {
	"*.TXT", "IN.TXT", "*", "X*.TXT;IN.*", "DIR\\IN.TXT", "?N.TXT", ".TXT",
	"IN", "B.*;;*.OUT", "*.*", "I*", ""
};

static const char *const paths[] = {
	0, "BIN", "NOPE;BIN", "X:\\;;BIN\\", ";", "BIN\\;NOPE", "NOPE"
};

#define COUNT(a) (sizeof(a) / sizeof(a)[0])

static const char *pick(fz_reader *r, const char *const *set, size_t n)
{
	return set[fz_byte(r) % n];
}

/* An in_file of the command line or a response file. */
const char *fz_pick_in(fz_reader *r)
{
	return pick(r, in_names, COUNT(in_names));
}

/* An out_file of the command line or a response file. */
const char *fz_pick_out(fz_reader *r)
{
	return pick(r, out_names, COUNT(out_names));
}

/* A pattern list of a MOXELF variable. */
const char *fz_pick_pattern(fz_reader *r)
{
	return pick(r, patterns, COUNT(patterns));
}

/* PATH, where the program may be looked for; 0: none. */
const char *fz_pick_path(fz_reader *r)
{
	return pick(r, paths, COUNT(paths));
}

/* An argument naming a response file, there or not. */
const char *fz_pick_resp(fz_reader *r)
{
	static const char *const resps[] = { "@RESP.RSP", "@NONE.RSP", "@SUB", "@", "@NUL" };

	return pick(r, resps, COUNT(resps));
}

/* LC_ALL for a run on a terminal, or 0. */
const char *fz_pick_locale(fz_reader *r)
{
	static const char *const locales[] = { 0, "C.UTF-8", "ja_JP.eucJP", "en_US.ISO-8859-1",
		"POSIX", "ja_JP.SJIS", "xx_XX.NONE" };

	return locales[fz_byte(r) % COUNT(locales)];
}

/* The lines of a text, for the definitions to choose from. */
static std::vector<std::string> lines_of(const std::string &t)
{
	std::vector<std::string> v;
	size_t a = 0;

	while (a < t.size()) {
		size_t b = t.find('\n', a);
		if (b == std::string::npos)
			b = t.size();
		v.push_back(t.substr(a, b - a));
		a = b + 1;
	}
	return v;
}

static std::vector<std::string> defs;

/* The definition lines an option /D may take, from the input's text. */
void fz_set_defs(const std::string &text)
{
	defs = lines_of(text);
}

/* A value after an option letter: none, "+", "-", or digits. */
static void put_value(fz_reader *r, std::string &s)
{
	char num[16];

	switch (fz_byte(r) % 8) {
	case 0:
		return;
	case 1:
		s += '+';
		return;
	case 2:
		s += '-';
		return;
	case 3:
		snprintf(num, sizeof num, "%u", fz_byte(r) % 10);
		break;
	case 4:
		snprintf(num, sizeof num, "%u", fz_byte(r));
		break;
	case 5:
		snprintf(num, sizeof num, "%u", fz_byte(r) | fz_byte(r) << 8);
		break;
	case 6:
		snprintf(num, sizeof num, "%u", 65530 + fz_byte(r) % 20);
		break;
	default:
		snprintf(num, sizeof num, "%u", 100 + fz_byte(r) % 5);
		break;
	}
	s += num;
}

/* An option argument of one to four options. */
std::string fz_gen_options(fz_reader *r)
{
	std::string s;
	unsigned lead = fz_byte(r);

	if (lead & 4)
		s += lead & 8 ? "\t " : " ";
	s += lead & 1 ? '-' : '/';
	for (unsigned k = 1 + fz_byte(r) % 4; k; k--) {
		std::string name = pick(r, opt_names, COUNT(opt_names));
		if (name.size() > 2 && name[0] == '-') {
			/* a long option stands first or after a blank */
			if (s.size() == 1)
				s.clear();
			else
				s += ' ';
			s += name + ' ';
			continue;
		}
		s += name;
		if (name == "S" || name == "s") {
			switch (fz_byte(r) % 4) {
			case 0:
				s += pick(r, sig_names, COUNT(sig_names));
				break;
			case 1:
				s += '-';
				break;
			case 2:
				s += '0';
				break;
			default:
				s += '+';
				s += pick(r, sig_names, COUNT(sig_names));
			}
		} else if (name == "D") {
			if (fz_byte(r) % 4 == 0)
				put_value(r, s);
			else
				s += '+';
			if (!defs.empty())
				s += defs[fz_byte(r) % defs.size()];
			return s; /* a definition takes the rest of the text */
		} else
			put_value(r, s);
	}
	return s;
}

/* =====================================================================
 * The texts and the date
 */

/* The next text of the input, after its two-byte length. */
std::string fz_take(const uint8_t **p, size_t *n)
{
	size_t len = 0;

	if (*n >= 2) {
		len = (*p)[0] | (*p)[1] << 8;
		*p += 2;
		*n -= 2;
	} else {
		*p += *n;
		*n = 0;
	}
	if (len > *n)
		len = *n;
	std::string s((const char *)*p, len);
	*p += len;
	*n -= len;
	return s;
}

/* A date the clock gives: every field inside its range. */
void fz_pick_date(fz_reader *r, htime *t)
{
	static const htime fixed = { 1994, 3, 9, 3, 21, 5, 7 };

	*t = fixed;
	if (fz_byte(r) & 1) {
		t->year = 1980 + (int)fz_byte(r);
		t->month = 1 + (int)fz_byte(r) % 12;
		t->day = 1 + (int)fz_byte(r) % 31;
		t->wday = (int)fz_byte(r) % 7;
		t->hour = (int)fz_byte(r) % 24;
		t->minute = (int)fz_byte(r) % 60;
		t->second = (int)fz_byte(r) % 60;
	}
}
