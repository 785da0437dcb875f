// TArchiveFile: the component that drives one archiver library through a wrapper.
// It owns the wrapper and the options, chooses the wrapper from the file name (or the
// file's content), registers a hidden window for the library's progress messages
// while a command runs, and, when packing, builds the file list itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "formats/archiver-libs/archiver.hpp"
#include "formats/archiver-libs/archiver_options.hpp"

namespace quarno {

class TArchiveFile;

// State, the library's extracting-information record (may be null), and Abort.
using TArchiverProgressEvent =
    std::function<void(TArchiveFile* Sender, int State, ArcExtractingInfo* LpEis, bool& Abort)>;

class TArchiveFile {
 public:
  TArchiveFile();
  ~TArchiveFile();
  TArchiveFile(const TArchiveFile&) = delete;
  TArchiveFile& operator=(const TArchiveFile&) = delete;

  // Setting the name chooses the wrapper by its extension.
  const std::string& FileName() const { return file_name_; }
  void SetFileName(const std::string& name);
  int OutputSize() const { return static_cast<int>(output_.size()); }
  void SetOutputSize(int size);
  const std::string& Output() const { return output_; }
  TArchiverOptions& Options() { return options_; }
  TArchiverType ArchiverType() const { return type_; }
  void SetArchiverType(TArchiverType type);
  TArchiverProgressEvent OnProgress;

  // The wrapper in use, or null.
  TArchiver* Archiver() const { return archiver_.get(); }
  // The command line of the last command run.
  const std::string& CommandLine() const { return command_line_; }
  // The hidden window for progress messages, 0 until first needed.
  ArcWindow ProgressWindow() const { return window_; }

  // Options null means Options().
  int UnpackFiles(ArcWindow window, TArchiverOptions* options, const std::string& folder,
                  const FileArguments& files);
  int PackFiles(ArcWindow window, TArchiverOptions* options, const std::string& base_folder,
                const FileArguments& files);
  int RemoveItems(ArcWindow window, TArchiverOptions* options, const std::string& folder,
                  const FileArguments& files);
  int MakeSfx(ArcWindow window, TArchiverOptions* options, const std::string& folder);
  int CheckArchive(int mode, int extra_mode);
  // True when the library gave no listing handle (failure), false on success.
  bool OpenArchive(ArcWindow window, std::uint32_t mode);
  int FindFirst(const std::string& wildcard, ArcMemberRecord& record);
  int FindNext(ArcMemberRecord& record);
  int CloseArchive();

 private:
  void AutoDetect();
  TArchiver& CheckArchiverType();
  void RegisterOwner();
  void UnregisterOwner();
  // Runs a command with the owner window registered, and afterwards (also when it
  // raises) takes the wrapper's command line and unregisters.
  int RunCommand(const std::function<int()>& command);
  int PackStep(ArcWindow window, const TArchiverOptions& options, const std::string& folder,
               const FileArguments& files);

  TArchiverType type_ = AtAutoDetect;
  std::unique_ptr<TArchiver> archiver_;
  TArchiverOptions options_;
  std::string file_name_ = kNotGiven;
  std::string command_line_;
  std::string output_;
  ArcWindow window_ = 0;
  ArcHandle listing_handle_ = 0;
};

}  // namespace quarno
