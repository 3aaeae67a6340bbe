/*
 * textgen.cpp - deterministic Shift-JIS article text: lines built from
 * words of a few kinds until they fill a column budget, with a fixed
 * pseudo-random sequence so that every run sees the same bytes.
 */
#include "bench/gen/textgen.h"

namespace {

/* xorshift32: small, fast and the same everywhere */
struct rng {
	unsigned s;
	unsigned next(void)
	{
		s ^= s << 13;
		s ^= s >> 17;
		s ^= s << 5;
		return s;
	}
	unsigned below(unsigned n) { return next() % n; }
};

enum { K_KANJI,
	K_HIRA,
	K_KATA,
	K_HALF,
	K_ASCII,
	K_PUNCT,
	K_NKINDS };

/* One double-byte character of a kind into out. */
void put_double(std::string &out, rng &r, int kind)
{
	unsigned lead, trail;

	switch (kind) {
	case K_KANJI: /* JIS level 1 rows 0x89-0x97: every cell a kanji */
		lead = 0x89 + r.below(15);
		trail = 0x40 + r.below(0xBC);
		if (trail >= 0x7F)
			trail++;
		break;
	case K_HIRA: /* 0x829F-0x82F1 */
		lead = 0x82;
		trail = 0x9F + r.below(0x53);
		break;
	case K_KATA: /* 0x8340-0x8396 without 0x837F */
		lead = 0x83;
		trail = 0x40 + r.below(0x56);
		if (trail >= 0x7F)
			trail++;
		break;
	default: { /* 、。「」・ */
		static const unsigned char p[] = { 0x41, 0x42, 0x75, 0x76, 0x45 };
		lead = 0x81;
		trail = p[r.below(sizeof p)];
		break;
	}
	}
	out += (char)lead;
	out += (char)trail;
}

/* NEC full-width ruled lines 0x86A2-0x86ED. */
void put_rule(std::string &out, rng &r)
{
	out += (char)0x86;
	out += (char)(0xA2 + r.below(0x4C));
}

/*
 * One word of kind into w; its screen columns in *cols and whether it is
 * double-byte in *dbl.
 */
void make_word(std::string &w, rng &r, int kind, int *cols, int *dbl)
{
	int n;

	w.clear();
	switch (kind) {
	case K_HALF: /* half-width katakana 0xA6-0xDF */
		n = 2 + (int)r.below(6);
		for (int i = 0; i < n; i++)
			w += (char)(0xA6 + r.below(0x3A));
		*cols = n;
		*dbl = 0;
		return;
	case K_ASCII:
		n = 2 + (int)r.below(8);
		for (int i = 0; i < n; i++)
			w += (char)('a' + r.below(26));
		if (r.below(4) == 0)
			w[0] = (char)(w[0] - 32);
		*cols = n;
		*dbl = 0;
		return;
	default:
		n = kind == K_PUNCT ? 1 : 1 + (int)r.below(5);
		for (int i = 0; i < n; i++)
			put_double(w, r, kind);
		*cols = 2 * n;
		*dbl = 1;
		return;
	}
}

/*
 * One line of at most budget host columns (kind changes cost two, as
 * the host counts them; a tab counts as the blanks it becomes at /T8).
 */
void make_line(std::string &out, rng &r, int budget, int dirty)
{
	std::string w;
	int col = 0, width = 0, last = -1, cols, dbl;
	int mostly = r.below(3); /* 0 double, 1 single, 2 mixed */

	if (r.below(8) == 0) { /* indentation */
		if (r.below(2)) {
			out += "\x81\x40";
			col = width = 2;
			last = 1;
		} else {
			out += "  ";
			col = width = 2;
			last = 0;
		}
	}
	for (;;) {
		int kind;
		if (mostly == 0)
			kind = r.below(10) < 9 ? (int)r.below(3) : K_PUNCT;
		else if (mostly == 1)
			kind = r.below(10) < 8 ? K_ASCII : K_HALF;
		else
			kind = (int)r.below(K_NKINDS);
		if (dirty && r.below(40) == 0) {
			w.clear();
			int n = 1 + (int)r.below(6);
			for (int i = 0; i < n; i++)
				put_rule(w, r);
			cols = 2 * n;
			dbl = 1;
		} else
			make_word(w, r, kind, &cols, &dbl);
		/* a gap before the word: blank, pair of blanks, full-width space, tab */
		std::string gap;
		int gcols = 0, gdbl = -1;
		if (last >= 0) {
			switch (r.below(12)) {
			case 0:
				gap = "  ";
				gcols = 2;
				gdbl = 0;
				break;
			case 1:
				gap = "\x81\x40";
				gcols = 2;
				gdbl = 1;
				break;
			case 2:
				gap = "\t";
				gcols = 8 - col % 8;
				gdbl = 0;
				break;
			case 3:
			case 4:
			case 5:
				gap = " ";
				gcols = 1;
				gdbl = 0;
				break;
			default:
				break; /* words run on */
			}
		}
		int add = gcols + cols;
		int cost = 0, k = last;
		if (gdbl >= 0) {
			if (k >= 0 && k != gdbl)
				cost += 2;
			k = gdbl;
		}
		if (k >= 0 && k != dbl)
			cost += 2;
		if (width + add + cost > budget)
			break;
		if (dirty && r.below(60) == 0) {
			static const char ctl[] = { 0x07, 0x1B, 0x0B, 0x01 };
			out += ctl[r.below(sizeof ctl)];
			col++;
			width += last == 1 ? 3 : 1;
			last = 0;
		}
		out += gap;
		out += w;
		col += add;
		width += add + cost;
		last = dbl;
	}
	if (dirty) {
		switch (r.below(16)) {
		case 0:
			out += "!!";
			break;
		case 1:
			out += "  \t ";
			break;
		case 2:
			out += "\x81\x40\x81\x40";
			break;
		}
	}
	out += "\r\n";
}

}

std::string gen_text(size_t size, int dirty, unsigned seed)
{
	rng r = { seed ? seed : 1 };
	std::string out;

	out.reserve(size + 1024);
	make_line(out, r, 30, 0); /* the title */
	while (out.size() < size) {
		int budget;
		if (r.below(20) == 0)
			budget = 0; /* an empty line */
		else if (dirty && r.below(4) == 0)
			budget = 90 + (int)r.below(700); /* long: broken by force */
		else
			budget = 20 + (int)r.below(57);
		make_line(out, r, budget, dirty);
	}
	return out;
}
