// The external-archiver adapter: runs the operations an extension script claims
// (TArkExt) on one archive and turns the archiver's listing into member records.
// The dispatcher hands it every operation a definition supports, whatever the
// archive's own type.
#pragma once

#include <string>

#include "engine/adapter_registry.hpp"

namespace quarno {

class TArkExt;

class TExtAdapter : public TArchiveAdapter {
 public:
  // True when every run of the archiver succeeded (see TArkExt::Process).
  bool Run(TArkDir& engine, OperationType operation) override;

 private:
  bool List(TArkDir& engine, TArkExt& ext, const std::string& archive);
  bool Extract(TArkDir& engine, TArkExt& ext, const std::string& archive);
  bool Add(TArkDir& engine, TArkExt& ext, const std::string& archive);
  bool Delete(TArkDir& engine, TArkExt& ext, const std::string& archive);
  // One run of the archiver; its output lines go to the engine's messages.
  bool RunOnce(TArkDir& engine, TArkExt& ext, const std::string& archive,
               OperationType operation);
};

// A member's full name as an archiver on this system expects it ('/'-separated).
std::string ExternalMemberName(const std::string& path, const std::string& name);

}  // namespace quarno
