// The standard library's file system.
#include <filesystem>

bool PlantFilesystem(const char* path) { return std::filesystem::remove(path); }
