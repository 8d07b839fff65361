// A call written without "::": the text alone does not tell it from a function of our own.
#include <unistd.h>

int PlantUnlink(const char* path) { return unlink(path); }
