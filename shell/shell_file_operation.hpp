// One copy, move, rename or delete of files and folders, set up through
// properties and run by Execute. Questions go through the message-box seam;
// progress goes to OnProgress, which can cancel.
#pragma once

#include <string>

#include <QObject>

#include "platform/base/string_list.hpp"
#include "platform/shellns/file_operation.hpp"

namespace quarno {

enum TShellOperation { foCopy, foDelete, foMove, foRename };
enum TShellOpFlag {
  ofAllowUndo, ofFilesOnly, ofMultipleDests, ofNoConfirmation, ofNoConfirmNewDir,
  ofRenameOnCollision, ofSilent, ofSimpleProgress
};
using TShellOpFlags = unsigned;  // bit (1 << TShellOpFlag)
constexpr TShellOpFlags OpFlag(TShellOpFlag flag) { return 1u << flag; }

// The operation codes and flag bits the operation is run with.
int ShellOperationCode(TShellOperation operation);
unsigned ShellOpFlagBits(TShellOpFlags flags);

class TShellFileOperation : public QObject {
  Q_OBJECT

 public:
  explicit TShellFileOperation(QObject* owner = nullptr);

  TStringList SourceFiles;
  TStringList Destination;
  TShellOperation FileOperation = foCopy;
  TShellOpFlags OpFlags = OpFlag(ofAllowUndo);
  std::string ProgressTitle;
  FileOperationProgressSink OnProgress;

  // True when every item was done and nothing was cancelled or skipped.
  bool Execute();
  // What the last Execute did, with the items that failed and why.
  const FileOperationResult& LastResult() const { return last_; }

 private:
  FileOperationResult last_;
};

}  // namespace quarno
