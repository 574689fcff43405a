#pragma once

// Prints "Error in <operation> : <text>" on standard output: the failure
// line of the display layer, for a failed SDL call or screen step. The
// caller exits.
void PrintErrorLine(const char* operation, const char* text);
