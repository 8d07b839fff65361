// A child process through the C library.
#include <spawn.h>

int PlantSpawn(pid_t* pid, const char* path, char* const argv[], char* const envp[]) {
  return posix_spawn(pid, path, nullptr, nullptr, argv, envp);
}
