/*
 * heap.cpp - the allocation tracker of the fuzz build (see heap.h).
 * Between fz_heap_begin and fz_heap_end every block the library takes
 * is remembered; fz_heap_end frees those still held.  Outside that
 * span the calls pass straight through.
 */
#include <stdlib.h>
#include <string.h>

#include <unordered_set>

#undef malloc
#undef calloc
#undef realloc
#undef strdup
#undef strndup
#undef free

static std::unordered_set<void *> *held;	/* blocks taken in this input */
static int tracking;

static void *note(void *p)
{
	if (p && tracking)
		held->insert(p);
	return p;
}

extern "C" {

void *fz_malloc(size_t n)
{
	return note(malloc(n));
}

void *fz_calloc(size_t n, size_t size)
{
	return note(calloc(n, size));
}

void *fz_realloc(void *p, size_t n)
{
	void *q = realloc(p, n);

	if (q && tracking && (!p || held->erase(p)))
		held->insert(q);
	return q;
}

char *fz_strdup(const char *s)
{
	return (char *)note(strdup(s));
}

char *fz_strndup(const char *s, size_t n)
{
	return (char *)note(strndup(s, n));
}

void fz_free(void *p)
{
	if (p && tracking)
		held->erase(p);
	free(p);
}

}

/* Track from now on. */
void fz_heap_begin(void)
{
	if (!held)
		held = new std::unordered_set<void *>;
	held->clear();
	tracking = 1;
}

/* Free every block taken since fz_heap_begin that is still held. */
void fz_heap_end(void)
{
	if (!tracking)
		return;
	tracking = 0;
	for (void *p : *held)
		free(p);
	held->clear();
}
