#pragma once

// The viewer's failure, for what the framework does not refuse itself (a
// map without columns, a table that cannot be allocated): prints
// "<subject> : <message>" and exits with status 1.
[[noreturn]] void GlobeFail(const char* subject, const char* message);
