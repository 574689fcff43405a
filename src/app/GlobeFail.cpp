/*
 * Prints the failure line before exiting; exit runs no destructors for callers' locals.
 */
#include "app/GlobeFail.h"

#include <cstdlib>

#include "files/FailLine.h"

void GlobeFail(const char* subject, const char* message) {
    PrintFailLine(subject, message);
    exit(1);
}
