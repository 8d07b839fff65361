// A call of the C standard library's own header.
#include <cstdio>

int PlantRename(const char* from, const char* to) { return std::rename(from, to); }
