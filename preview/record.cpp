/*
 * record.cpp - the preview's record of the run: the bytes of every
 * output, where each display line of it came from, the title line,
 * every warning and each article's summary, kept in memory from the
 * first output to the end of the run.
 */
#include "run/run.h"

int pv_on;

void pv_bytes(const char *s, size_t n)
{
}
