// The engine loads outside libraries by file name from beside the program and
// unloads them after each job. Under the fuzzer that unloading would leave
// its coverage counters pointing at unmapped memory, so a target loads each
// library once itself and keeps it for the whole run.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace quarno::fuzzing {

inline void KeepLibraryLoaded(const char* file_name) {
  char self[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return;
  std::string path(self, static_cast<size_t>(n));
  path = path.substr(0, path.rfind('/') + 1) + file_name;
  dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE);
}

}  // namespace quarno::fuzzing
