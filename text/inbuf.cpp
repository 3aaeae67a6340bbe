/*
 * inbuf.cpp - stand-in line reader: lines cut at n bytes.  Replaced by
 * the real input line buffer.
 */
#include <string.h>

#include "console/console.h"
#include "text/text.h"

char inbuf[LINESZ];
int ib_cursor;
u8 article_end;

void ib_reset(void)
{
	ib_cursor = 0;
	inbuf[0] = 0;
}

int ibgetc(hfile *f)
{
	if (!inbuf[ib_cursor]) {
		if (heof(f) || herror(f) || !hgets(inbuf, LINESZ, f)) {
			ib_reset();
			article_end = 0;
			return -1;
		}
		cur_line_no++;
		ib_cursor = 0;
		if (!strcmp(inbuf, "..\n")) {
			ib_reset();
			article_end = 1;
			return -1;
		}
	}
	return (u8)inbuf[ib_cursor++];
}

void ibungetc(void)
{
	if (ib_cursor <= 0)
		fatal_error(M_UNGETC);
	ib_cursor--;
}

void ibungetc2(int c)
{
	if (ib_cursor <= 0)
		fatal_error(M_UNGETC2);
	inbuf[--ib_cursor] = (char)c;
}

void ibpush(const char *text)
{
	char rest[LINESZ];

	if (!*text)
		return;
	strcpy(rest, inbuf + ib_cursor);
	if (strlen(text) + 1 + strlen(rest) >= LINESZ)
		fatal_error(M_INBUFOVF);
	strcpy(inbuf, text);
	strcat(inbuf, "\n");
	strcat(inbuf, rest);
	ib_cursor = 0;
}

int ibgets(hfile *f, char *buf, int n)
{
	int c, i = 0;

	buf[0] = 0;
	if ((c = ibgetc(f)) < 0)
		return IB_END;
	ibungetc();
	while (i < n) {
		if ((c = ibgetc(f)) < 0) {
			buf[i] = 0;
			return IB_END;
		}
		if (c == '\n') {
			buf[i] = 0;
			return 0;
		}
		buf[i++] = (char)c;
	}
	buf[i] = 0;
	if ((c = ibgetc(f)) == '\n')
		return 0;
	if (c >= 0)
		ibungetc();
	return 1;
}
