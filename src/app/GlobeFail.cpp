/*
 * Writes to standard output; exit then flushes the line, so it still appears.
 */
#include "app/GlobeFail.h"

#include <cstdio>
#include <cstdlib>

void GlobeFail(const char* subject, const char* message) {
    printf("%s : %s\n", subject, message);
    exit(1);
}
