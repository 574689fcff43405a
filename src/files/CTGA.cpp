#include "files/CTGA.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

CTGA g_tga;
uint8_t g_runPixel[4];

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

// (reader: Load, ReadHeader, ReadColorMap, ReadRLE, ReadPixels, Fail)










// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// (writer: Save, WriteHeader, WritePixels, WriteRLELine, WritePixel)
