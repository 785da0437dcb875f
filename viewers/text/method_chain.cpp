/*
 * Calls a list of handlers in order while letting them change that list. During a walk Remove only
 * flags entries, and the flagged ones are erased once the outermost Fire ends.
 */
#include "viewers/text/method_chain.hpp"

#include <algorithm>

namespace quarno {

void TCodeNotifyEventChain::Add(TCodeMethod method) {
  if (!method.call) {
    throw ECodeMethodChain(std::string(ClassName()) + ".Entry : the parameter `AEvent' must be specified.");
  }
  auto entry = std::make_shared<Entry>();
  entry->method = std::move(method);
  entries_.push_back(std::move(entry));
}

void TCodeNotifyEventChain::Remove(const TCodeMethod& method) {
  // A method added with neither owner nor id can therefore not be taken out again.
  if (!method.owner && method.id == 0) {
    throw ECodeMethodChain(std::string(ClassName()) + ".Remove: the parameter `AEvent' must be specified.");
  }
  for (auto& entry : entries_) {
    if (entry->method.owner == method.owner && entry->method.id == method.id) entry->removed = true;
  }
  // Erasing during a walk would shift later entries down and make Fire skip one.
  if (firing_ == 0) Compact();
}

void TCodeNotifyEventChain::Compact() {
  std::erase_if(entries_, [](const auto& e) { return e->removed; });
}

int TCodeNotifyEventChain::Count() const {
  return int(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->removed; }));
}

void TCodeNotifyEventChain::Fire() {
  // Runs on every way out, exceptions included. firing_ counts nested calls, so an inner Fire does
  // not compact under an outer one.
  struct Guard {
    TCodeNotifyEventChain& chain;
    ~Guard() {
      if (--chain.firing_ == 0) chain.Compact();
    }
  };
  ++firing_;
  Guard guard{*this};
  // Indexes stay valid while firing: removal only marks entries, and the
  // entry is held so a handler may not destroy what is being called.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::shared_ptr<Entry> entry = entries_[i];
    if (entry->removed) continue;
    try {
      entry->method.call(sender_);
    } catch (const std::exception& error) {
      if (!OnException) throw;
      bool go_on = true;
      OnException(*this, error, go_on);
      // Stops this walk only; the handlers stay in the chain.
      if (!go_on) return;
    }
  }
}

}  // namespace quarno
