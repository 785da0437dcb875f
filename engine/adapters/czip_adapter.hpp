// The encrypted-zip handler (type _Czip): deciphers a ".czip" wrapper into a
// working zip in a temp folder, puts that zip in the wrapper's place in the
// archive list and hands the operation to the zip adapter. The zip adapter is
// told which wrapper the working copy belongs to, so every change it makes
// (add, delete, rename) is enciphered back into the wrapper.
#pragma once

#include "engine/adapter_registry.hpp"

namespace quarno {

class TCzipAdapter : public TArchiveAdapter {
 public:
  bool Run(TArkDir& engine, OperationType operation) override;

 private:
  // Deciphers the wrapper at `index` of the archive list and puts its working
  // zip in its place; false (with a message) when it cannot.
  bool OpenWrapper(TArkDir& engine, int index);
};

}  // namespace quarno
