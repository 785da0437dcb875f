// Copy, move, rename and delete of files and folders, with the questions
// asked through the message-box seam and progress through a callback. Nothing
// is ever lost on the way: a move across devices deletes the source only
// after a complete, checked copy; a partly written target is removed again; a
// folder is never copied or moved into itself; an "undo-able" delete moves to
// the trash and never deletes outright instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quarno {

enum class FileOperationKind { kMove = 1, kCopy = 2, kDelete = 3, kRename = 4 };

// Flags of an operation.
inline constexpr unsigned FOF_MULTIDESTFILES = 0x1;
inline constexpr unsigned FOF_SILENT = 0x4;
inline constexpr unsigned FOF_RENAMEONCOLLISION = 0x8;
inline constexpr unsigned FOF_NOCONFIRMATION = 0x10;
inline constexpr unsigned FOF_ALLOWUNDO = 0x40;
inline constexpr unsigned FOF_FILESONLY = 0x80;
inline constexpr unsigned FOF_SIMPLEPROGRESS = 0x100;
inline constexpr unsigned FOF_NOCONFIRMMKDIR = 0x200;

struct FileOperationProgress {
  std::string current;  // the item being worked on
  std::int64_t bytes_done = 0;
  std::int64_t bytes_total = 0;
  int items_done = 0;
  int items_total = 0;
};
// Returns false to cancel the rest of the operation.
using FileOperationProgressSink = std::function<bool(const FileOperationProgress&)>;

struct FileOperationResult {
  bool ok = true;       // every item was done
  bool aborted = false; // the user cancelled (a question or the progress)
  std::vector<std::pair<std::string, std::string>> failed;  // item, reason
  // Items left as they were because the user would not replace their target.
  std::vector<std::string> skipped;
};

struct FileOperationRequest {
  FileOperationKind kind = FileOperationKind::kCopy;
  std::vector<std::string> sources;
  std::vector<std::string> destinations;
  unsigned flags = FOF_ALLOWUNDO;
  std::string progress_title;
};

FileOperationResult RunFileOperation(const FileOperationRequest& request,
                                     const FileOperationProgressSink& progress = {});

// The name a copy gets when its name is taken: "Copy of x", "Copy (2) of x"...
std::string CollisionName(const std::string& folder, const std::string& name);

}  // namespace quarno
