/*
 * heap.cpp - the allocation tracker of the fuzz build (see heap.h), and
 * the library's variables saved and put back.  Between fz_heap_begin
 * and fz_heap_end every block the library takes is remembered;
 * fz_heap_end frees those still held.  Outside that span the calls pass
 * straight through.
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

static std::unordered_set<void *> *held; /* blocks taken in this input */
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

/* =====================================================================
 * The library's variables, as they stand before the first input
 */

extern "C" {
extern char __start_moxel_bss[] __attribute__((weak));
extern char __stop_moxel_bss[] __attribute__((weak));
extern char __start_moxel_data[] __attribute__((weak));
extern char __stop_moxel_data[] __attribute__((weak));
}

static char *saved_bss, *saved_data;

/*
 * A copy that the address checker does not look at: the sections hold
 * the red zones it keeps between variables.
 */
__attribute__((no_sanitize("address"))) static void copy_raw(char *to, const char *from, size_t n)
{
	size_t i = 0;

	for (; i + 8 <= n; i += 8)
		*(volatile unsigned long long *)(to + i) =
		    *(const volatile unsigned long long *)(from + i);
	for (; i < n; i++)
		*(volatile char *)(to + i) = *(const volatile char *)(from + i);
}

static size_t span(const char *a, const char *b)
{
	return a && b && b > a ? (size_t)(b - a) : 0;
}

/* Keep the variables as they are now: at start, before any input. */
void fz_state_save(void)
{
	size_t nb = span(__start_moxel_bss, __stop_moxel_bss);
	size_t nd = span(__start_moxel_data, __stop_moxel_data);

	saved_bss = (char *)malloc(nb + 1);
	saved_data = (char *)malloc(nd + 1);
	copy_raw(saved_bss, __start_moxel_bss, nb);
	copy_raw(saved_data, __start_moxel_data, nd);
}

/* Every variable of the library back to its saved value. */
void fz_state_restore(void)
{
	if (!saved_bss)
		return;
	copy_raw(__start_moxel_bss, saved_bss, span(__start_moxel_bss, __stop_moxel_bss));
	copy_raw(__start_moxel_data, saved_data, span(__start_moxel_data, __stop_moxel_data));
}
