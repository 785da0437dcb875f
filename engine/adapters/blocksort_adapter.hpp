// The block-sorting archive handler (type _Rs): drives the engine's one
// TResource (made on first use) and turns the archive's central directory into
// member records whenever it changes. The format lists, extracts and adds; it
// has no test, delete or self-extractor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/adapter_registry.hpp"

namespace quarno {

class TResource;
class TCentralDir;
struct ContentType;

// Per cent of the member that remains after packing (not the share saved):
// round(packed / size x 100), halves to the even neighbour; 100 for an empty
// member, which packs to nothing and saves nothing.
int RemainingRatio(std::int64_t packed, std::int64_t size);

class TRsAdapter : public TArchiveAdapter {
 public:
  explicit TRsAdapter(TArkDir& engine);
  ~TRsAdapter() override;

  bool Run(TArkDir& engine, OperationType operation) override;

  // The component, made on first use with its events bound to the engine.
  TResource& Resource();

 private:
  // Opens the archive in the manager unless it holds that very file already.
  // A missing archive is created only when `create` is set. With `fill`
  // false the member list is left as it is (it carries the selection).
  bool Open(const std::string& archive, bool create, bool fill, bool force);
  // The open archive's directory replaces the member list.
  void FillMembers();
  // Appends one member record per directory entry.
  void AppendMembers(TCentralDir& dir, const std::string& archive);

  bool List();
  bool Extract();
  bool Add();

  struct FileStamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = -1, modified_ns = 0;
    bool operator==(const FileStamp&) const = default;
  };
  static FileStamp StampOf(const std::string& file);

  TArkDir& engine_;
  std::unique_ptr<TResource> resource_;
  // The engine's name of the archive the manager has open, and the state of
  // its file when it was opened: a file replaced or changed on disk since is
  // opened again.
  std::string open_archive_;
  FileStamp open_stamp_;
  bool fill_on_change_ = true;
};

}  // namespace quarno
