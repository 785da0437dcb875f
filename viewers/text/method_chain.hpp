// A chain of handlers that several listeners join; the highlighters fire one
// when an attribute changes. Handlers may join or leave while the chain fires:
// a handler removed during a walk is not called after its removal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/exceptions.hpp"

namespace quarno {

QUARNO_EXCEPTION(ECodeMethodChain, Exception);

// A handler with an identity: `owner` and `id` together say which listener it
// is, so the same handler can be removed again (code and data of a method).
struct TCodeMethod {
  const void* owner = nullptr;
  std::uintptr_t id = 0;
  std::function<void(void* sender)> call;
};

class TCodeNotifyEventChain {
 public:
  explicit TCodeNotifyEventChain(void* sender) : sender_(sender) {}
  virtual ~TCodeNotifyEventChain() = default;

  // A method without a handler raises ECodeMethodChain. A method may be added
  // more than once.
  void Add(TCodeMethod method);
  // Removes every entry of that owner and id (last to first).
  void Remove(const TCodeMethod& method);
  // Calls every handler first to last; one added during the walk is reached
  // too. An exception goes to OnException when set: it decides by `go_on`
  // whether the walk continues; without it the exception passes on.
  void Fire();
  int Count() const;

  std::function<void(TCodeNotifyEventChain& chain, const std::exception& error, bool& go_on)>
      OnException;

 protected:
  virtual const char* ClassName() const { return "TCodeNotifyEventChain"; }

 private:
  struct Entry {
    TCodeMethod method;
    bool removed = false;
  };
  void Compact();

  void* sender_;
  std::vector<std::shared_ptr<Entry>> entries_;
  int firing_ = 0;
};

}  // namespace quarno
