/*
 * dirlist.h - the names in a directory, for tests that check what a
 * run left behind.
 */
#ifndef TESTS_DIRLIST_H
#define TESTS_DIRLIST_H

#include <dirent.h>
#include <string.h>

#include <set>
#include <string>

/* Every entry of dir but "." and ".."; empty when it cannot be read. */
inline std::set<std::string> entries(const std::string &dir)
{
	std::set<std::string> s;
	DIR *d = opendir(dir.c_str());
	if (!d)
		return s;
	while (struct dirent *e = readdir(d))
		if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
			s.insert(e->d_name);
	closedir(d);
	return s;
}

#endif
