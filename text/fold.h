/*
 * fold.h - the line that --fold cuts into pieces, between its reading
 * (fold.cpp) and the line-breaking rules that cut it (breaks.cpp).
 */
#ifndef TEXT_FOLD_H
#define TEXT_FOLD_H

#include "text/text.h"

enum {
	FOLDW = 80,	      /* host columns of a display line */
	PIECEMAX = LINESZ - 3 /* bytes of a piece: its newline and a NUL fit */
};

/* What comes after the blanks at win's end (after). */
enum {
	F_TRAIL = 1, /* the line's end */
	F_LONE,	     /* a lone lead byte, and the line's end */
	F_CHAR	     /* a character */
};

/*
 * A line being cut into pieces.  Its raw bytes are read from the stream
 * a line buffer at a time into raw; their text (tabs expanded, up to a
 * NUL or the newline) goes into win as far as the next piece needs,
 * from ws, the next piece's start, to wl.  When the text is all in win
 * (done), m is its end with the trailing blanks trimmed; before that,
 * a line's end is known only past the last character that is no blank
 * (nb), and after says what comes after the blanks at win's end.  pos
 * is where the stream stood after the last read: a stream moved since
 * has left the line.
 */
struct folding {
	hfile *f;
	long start, pos; /* the stream's place at the line's start, after the last read */
	int whole;	 /* raw is a line given whole, not yet measured */
	int active;	 /* the line has pieces left */
	char raw[LINESZ];
	size_t rn, ri; /* raw bytes held, and the next to take */
	int rlast;     /* the raw bytes end the line */
	int taken;     /* the raw line is read to its end */
	u8 *win;
	size_t room, ws, wl, nb, m;
	int done;
	unsigned col; /* screen columns of the text in win, for tabs */
	int after;    /* F_, 0 not known yet */
	u8 pc[3];     /* F_CHAR: that character */
};

/* reading (fold.cpp) */
int fold_within(folding *fl, size_t q); /* q before the trimmed text's end */
size_t fold_end(folding *fl);		/* that end, once q is past it */
int fold_follows(folding *fl);		/* F_: what is after the blanks at win's end */

/* the rules (breaks.cpp) */
unsigned fold_shown(const char *s, size_t n); /* columns the refill makes of it */
int fold_piece(folding *fl, char *buf);	      /* the next piece, win filled */
int fold_drop(folding *fl);		      /* a blank left at its start dropped */

#endif
