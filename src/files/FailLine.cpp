/*
 * Prints one line per call, passing texts as arguments, so percent signs stay literal.
 */
#include "files/FailLine.h"

#include <cstdio>

void PrintFailLine(const char* subject, const char* message) { printf("%s : %s\n", subject, message); }

void PrintTGALine(const char* path, const char* message) { printf("TGA %s : %s\n", path, message); }
