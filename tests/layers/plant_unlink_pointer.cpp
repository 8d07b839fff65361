// A call through a pointer to the function.
#include <unistd.h>

int PlantUnlinkPointer(const char* path) {
  int (*remove)(const char*) = (::unlink);
  return remove(path);
}
