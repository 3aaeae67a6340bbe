/*
 * moxel.cpp - the program: everything else is in the library.
 */
#include "driver/driver.h"

int main(int argc, char **argv)
{
	hstd_guard();
	return moxel_main(argc, argv);
}
