/*
 * Formats display failures as one line through stdio.
 */
#include "display/ErrorLine.h"

#include <cstdio>

// Both arguments must be non-null, terminated strings, as %s requires.
void PrintErrorLine(const char* operation, const char* text) { printf("Error in %s : %s\n", operation, text); }
