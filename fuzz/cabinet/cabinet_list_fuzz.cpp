// Reads arbitrary bytes as a cabinet through the reader and the cabinet
// library, with a file handler over memory: first as the engine lists (every
// member skipped), then unpacking every member into a sink. Nothing may crash,
// and every failure must arrive as the reader's exception.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "formats/cabinet/cabinet_errors.hpp"
#include "formats/cabinet/cabinet_reader.hpp"
#include "platform/base/exceptions.hpp"

namespace {

using namespace quarno;

// The input is the one file there is; writes go nowhere.
class MemoryHandler : public TCabinetFileHandler {
 public:
  explicit MemoryHandler(std::string data) : data_(std::move(data)) {}
  CabHandle Open(const std::string&, int flags, int, int& error) override {
    error = 0;
    const CabHandle handle = next_++;
    positions_[handle] = (flags & kCabOpenCreate) ? -1 : 0;
    return handle;
  }
  unsigned Read(CabHandle file, void* buffer, unsigned count, int& error) override {
    error = 0;
    auto it = positions_.find(file);
    if (it == positions_.end() || it->second < 0) return static_cast<unsigned>(-1);
    const std::int64_t left = static_cast<std::int64_t>(data_.size()) - it->second;
    const unsigned n = static_cast<unsigned>(std::max<std::int64_t>(0, std::min<std::int64_t>(left, count)));
    std::memcpy(buffer, data_.data() + it->second, n);
    it->second += n;
    return n;
  }
  unsigned Write(CabHandle file, const void*, unsigned count, int& error) override {
    error = 0;
    return positions_.count(file) ? count : 0;
  }
  int Close(CabHandle file, int& error) override {
    error = 0;
    return positions_.erase(file) ? 0 : -1;
  }
  std::int64_t Seek(CabHandle file, std::int64_t distance, int origin, int& error) override {
    error = 0;
    auto it = positions_.find(file);
    if (it == positions_.end() || it->second < 0) return -1;
    const std::int64_t base = origin == kCabSeekStart     ? 0
                              : origin == kCabSeekCurrent ? it->second
                                                          : static_cast<std::int64_t>(data_.size());
    const std::int64_t target = base + distance;
    if (target < 0) return -1;
    it->second = target;
    return target;
  }
  int Delete(const std::string&, int& error) override {
    error = 0;
    return 0;
  }
  size_t OpenCount() const { return positions_.size(); }

 private:
  std::string data_;
  std::map<CabHandle, std::int64_t> positions_;
  CabHandle next_ = 100;
};

void Walk(const std::string& bytes, bool unpack) {
  MemoryHandler handler(bytes);
  TCabinetReader reader;
  reader.FileHandler = &handler;
  reader.OnCopyFile = [&](TCabinetReader*, const std::string&, std::int64_t, std::uint16_t,
                          std::uint16_t, std::uint16_t, int& action, CabHandle& handle) {
    if (!unpack) {
      action = kCopySkip;
      return;
    }
    int error = 0;
    handle = handler.Open("sink", kCabOpenCreate, 0, error);
    action = kCopyToHandle;
  };
  reader.OnCloseCopiedFile = [&](TCabinetReader*, const std::string&, CabHandle handle,
                                 std::uint16_t, std::uint16_t, std::uint16_t, bool&) {
    int error = 0;
    handler.Close(handle, error);
  };
  try {
    reader.ExtractCabinet("/fuzz/input.cab", "/fuzz/out", unpack ? 0 : 2);
  } catch (const ECabinetError&) {
  }
  // Every file the library opened is closed again, whatever happened.
  if (handler.OpenCount() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Walk(bytes, false);
  Walk(bytes, true);
  return 0;
}
