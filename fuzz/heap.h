/*
 * heap.h - put in front of every library source of the fuzz build.  The
 * library's allocations go through a tracker, so that what a fatal stop
 * leaves behind (the run ends there, nothing is freed) can be given back
 * when one input is over; and its variables are kept in sections of
 * their own, so that a target can put every one of them back as the
 * program starts (fz_state_restore in heap.cpp).  The system headers
 * come first, so that their declarations are not touched by the names
 * below.
 */
#ifndef FUZZ_HEAP_H
#define FUZZ_HEAP_H

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef __cplusplus
#include <cstdlib>
#include <cstring>
extern "C" {
#endif

void *fz_malloc(size_t n);
void *fz_calloc(size_t n, size_t size);
void *fz_realloc(void *p, size_t n);
char *fz_strdup(const char *s);
char *fz_strndup(const char *s, size_t n);
void fz_free(void *p);

#ifdef __cplusplus
}
#endif

/* the pragma takes no blanks around "=" */
// clang-format off
#pragma clang section bss="moxel_bss" data="moxel_data"
// clang-format on

#define malloc(n) fz_malloc(n)
#define calloc(n, size) fz_calloc(n, size)
#define realloc(p, n) fz_realloc(p, n)
#define strdup(s) fz_strdup(s)
#define strndup(s, n) fz_strndup(s, n)
#define free(p) fz_free(p)

#endif
