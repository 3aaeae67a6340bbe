/*
 * sources.cpp - stand-in option sources.  Replaced by the real MOXEL,
 * response files, definitions and pattern variables.
 */
#include "settings/settings.h"

def_node *definitions;

void read_response_file(const char *name) {}
void define_var(const char *text) {}
void export_definitions(void) {}
void pattern_options(char *name) {}
int pattern_list_match(const char *name, const char *var) { return 0; }
int match_name(const char *name, const char *pat) { return 0; }
