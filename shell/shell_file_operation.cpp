#include "shell/shell_file_operation.hpp"

#include "shell/shell_utils.hpp"

namespace quarno {

int ShellOperationCode(TShellOperation operation) {
  static const int kCodes[] = {2, 3, 1, 4};
  return kCodes[operation];
}

unsigned ShellOpFlagBits(TShellOpFlags flags) {
  static const unsigned kBits[] = {FOF_ALLOWUNDO,       FOF_FILESONLY,      FOF_MULTIDESTFILES,
                                   FOF_NOCONFIRMATION,  FOF_NOCONFIRMMKDIR, FOF_RENAMEONCOLLISION,
                                   FOF_SILENT,          FOF_SIMPLEPROGRESS};
  unsigned bits = 0;
  for (int i = 0; i < 8; ++i) {
    if (flags & (1u << i)) bits |= kBits[i];
  }
  return bits;
}

TShellFileOperation::TShellFileOperation(QObject* owner) : QObject(owner) {}

bool TShellFileOperation::Execute() {
  FileOperationRequest request;
  request.kind = static_cast<FileOperationKind>(ShellOperationCode(FileOperation));
  request.flags = ShellOpFlagBits(OpFlags);
  request.progress_title = ProgressTitle;
  for (int i = 0; i < SourceFiles.Count(); ++i) {
    // Each line's object slot tells whether it named a folder when the
    // operation began.
    SourceFiles.SetObjects(i, reinterpret_cast<TStringObject>(
                                  static_cast<intptr_t>(ShellDirectoryExists(SourceFiles[i]))));
    request.sources.push_back(SourceFiles[i]);
  }
  if (FileOperation != foDelete) {
    for (int i = 0; i < Destination.Count(); ++i) request.destinations.push_back(Destination[i]);
  }
  last_ = RunFileOperation(request, OnProgress);
  // An item the user chose not to replace is a part of the operation aborted.
  return last_.ok && !last_.aborted && last_.skipped.empty();
}

}  // namespace quarno
