// The one registry through which back-end adapters plug into the engine. The
// dispatcher looks up the adapter for an archive's type here; an adapter is added
// by registering it, never by editing the dispatcher.
//
// An adapter registers itself from its own .cpp with a static AdapterRegistration.
// Static libraries drop object files nobody references, so whatever links the
// adapters links their library whole:
//   target_link_libraries(x PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,quarno_engine_adapters>")
// or calls RegisterAdapter itself.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/support_type.hpp"

namespace quarno {

class TArkDir;

// One back-end adapter. An engine makes one instance per registered adapter the
// first time an operation needs it, keeps it for later operations and frees it
// in its destructor (before the rest of the engine's state).
class TArchiveAdapter {
 public:
  virtual ~TArchiveAdapter() = default;
  // Runs the operation over the engine's range (RangeStart..RangeEnd, all of one
  // type) and tells whether it succeeded.
  virtual bool Run(TArkDir& engine, OperationType operation) = 0;
  // The stop request of the engine was set while this adapter may be running.
  virtual void Cancel() {}
  // Whether the archive, not listed first, is extracted whole: every member the
  // back-end meets is written inside the target folder or named as it fails, as
  // after a listing that selected them all, and a file already there is replaced
  // by a new one, never written through.
  virtual bool ExtractsUnlisted(const std::string& /*archive*/) const { return false; }
  // Whether a test of whole archives needs no listing first: the back-end finds
  // every member itself and names each one that fails, so a job that only tests
  // can spare the member list.
  virtual bool TestsWholeUnlisted() const { return false; }
};

using AdapterFactory = std::function<std::unique_ptr<TArchiveAdapter>(TArkDir& engine)>;

struct AdapterDefinition {
  std::string Name;  // unique; one instance per engine per name
  std::vector<SupportType> Types;
  AdapterFactory Create;
};

// Registers an adapter for its types. A type registered again goes to the newer
// adapter. Two slots are special: the adapter registered for _Ext runs every
// operation that an external-archiver definition claims (whatever the archive's
// type), and the one for _Aks runs a script only when TArkDir::OpenScript asks.
void RegisterAdapter(const std::string& name, std::initializer_list<SupportType> types,
                     AdapterFactory factory);
// Removes the adapter's registration (tests use it to undo a fake).
void UnregisterAdapter(const std::string& name);
// The adapter serving the type, or null when none is built in.
std::shared_ptr<const AdapterDefinition> FindAdapter(SupportType type);

// Registers on construction; meant for a static object in the adapter's .cpp.
class AdapterRegistration {
 public:
  AdapterRegistration(const std::string& name, std::initializer_list<SupportType> types,
                      AdapterFactory factory) {
    RegisterAdapter(name, types, std::move(factory));
  }
};

// Registers for the life of the object; for tests.
class ScopedAdapterRegistration {
 public:
  ScopedAdapterRegistration(const std::string& name, std::initializer_list<SupportType> types,
                            AdapterFactory factory)
      : name_(name) {
    RegisterAdapter(name, types, std::move(factory));
  }
  ~ScopedAdapterRegistration() { UnregisterAdapter(name_); }
  ScopedAdapterRegistration(const ScopedAdapterRegistration&) = delete;
  ScopedAdapterRegistration& operator=(const ScopedAdapterRegistration&) = delete;

 private:
  std::string name_;
};

}  // namespace quarno
