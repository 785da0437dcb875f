// A system library this library loads at the first call that needs it, rather than
// with itself, and keeps for the process: its calls are bound by name into a table
// of function pointers, and the first thing missing is kept as the problem.
#pragma once

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace quarno::ziplib {

template <typename Calls>
class LoadedLibrary {
 public:
  // Binds every call of the table with `bind`; false at the first one missing.
  class Binder {
   public:
    template <typename Fn>
    bool operator()(const char* name, Fn& fn) {
      fn = reinterpret_cast<Fn>(dlsym(handle_, name));
      if (fn == nullptr) problem_ = std::string(what_) + " lacks " + name;
      return fn != nullptr;
    }

   private:
    friend class LoadedLibrary;
    Binder(void* handle, const char* what, std::string& problem)
        : handle_(handle), what_(what), problem_(problem) {}
    void* handle_;
    const char* what_;
    std::string& problem_;
  };
  using BindAll = bool (*)(Binder& bind, Calls& calls);

  // `what` names the library in problems ("the zip library").
  LoadedLibrary(const char* soname, const char* what, BindAll bind_all)
      : soname_(soname), what_(what), bind_all_(bind_all) {}

  // The calls, the library loaded on the first request; nullptr when it cannot be
  // loaded or lacks a call, with `problem` saying why.
  const Calls* Load(std::string& problem) {
    std::call_once(once_, [this] {
      // Kept loaded: objects it made may outlive any one run.
      void* handle = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) {
        const char* why = dlerror();
        problem_ = std::string(what_) + " cannot be loaded: " + (why != nullptr ? why : soname_);
        return;
      }
      Binder binder(handle, what_, problem_);
      loaded_ = bind_all_(binder, calls_);
    });
    if (!loaded_) problem = problem_;
    return loaded_ ? &calls_ : nullptr;
  }

  // The calls once Load has given them.
  const Calls& calls() const { return calls_; }

 private:
  const char* soname_;
  const char* what_;
  BindAll bind_all_;
  std::once_flag once_;
  Calls calls_{};
  bool loaded_ = false;
  std::string problem_;
};

}  // namespace quarno::ziplib
