#pragma once

// The failure lines of files and images, printed on standard output; the
// caller closes what it must and exits.

// "<subject> : <message>": a file that cannot be opened, read, written or
// closed (the subject is its path), or another step that names itself.
void PrintFailLine(const char* subject, const char* message);
// "TGA <path> : <message>": an image the reader refuses or the writer
// cannot store.
void PrintTGALine(const char* path, const char* message);
