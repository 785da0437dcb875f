/*
 * Drives archiver commands through one owned wrapper, chosen by extension, by content or by an
 * explicit type. RunCommand brackets a wrapper call with registering and unregistering a message
 * window, whose handler turns messages into OnProgress calls and returns the abort answer. A
 * listing spans several calls: OpenArchive stores the handle, FindFirst and FindNext use it, and
 * CloseArchive clears it.
 */
#include "formats/archiver-libs/archive_file.hpp"

#include "formats/archiver-libs/window_messages.hpp"

namespace quarno {

namespace {

std::uint32_t ArcExtractMessage() {
  static const std::uint32_t message = RegisterWindowMessage(kArcExtractMessageName);
  return message;
}

}  // namespace

TArchiveFile::TArchiveFile() = default;

TArchiveFile::~TArchiveFile() {
  // The window's handler captures this object, so the window must not outlive it.
  if (window_ != 0) DestroyMessageWindow(window_);
}

void TArchiveFile::SetFileName(const std::string& name) {
  // The wrapper is chosen before the name is stored, so an exception while creating it leaves the
  // old name in place.
  SetArchiverType(ArchiverTypeByName(name, true));
  file_name_ = name;
}

void TArchiveFile::SetOutputSize(int size) {
  // The string serves as a fixed-size buffer whose length OutputSize reports; the leading NUL
  // makes it empty when read as C text.
  output_.assign(size > 0 ? static_cast<size_t>(size) : 0, ' ');
  if (size > 0) output_[0] = '\0';
}

void TArchiveFile::SetArchiverType(TArchiverType type) {
  if (type >= AtLha && type <= AtBel) {
    // Created into a local first: if this raises, the previous wrapper and type both stay.
    std::unique_ptr<TArchiver> wrapper = CreateArchiver(type);
    archiver_ = std::move(wrapper);
    type_ = type;
  } else if (type == AtNone) {
    // Leaves wrapper and type as they are.
  } else if (type == AtAutoDetect) {
    // The current wrapper is kept until AutoDetect picks another by content.
    type_ = type;
  } else {
    throw EArchiver("CsReading not found in ComponentState Exception");
  }
}

void TArchiveFile::AutoDetect() {
  // A recognised file replaces AtAutoDetect with its concrete type, so later calls skip the
  // probing. When the answer is AtNone the type stays, and the next call probes again.
  if (type_ == AtAutoDetect) SetArchiverType(ArchiverTypeByName(file_name_, false));
}

TArchiver& TArchiveFile::CheckArchiverType() {
  if (!archiver_) throw EArchiver("CheckArchiverType Exception");
  return *archiver_;
}

// Without a progress handler no window is made. Once made, the window is reused by later commands
// until the destructor.
void TArchiveFile::RegisterOwner() {
  if (!OnProgress) return;
  const std::uint32_t message = ArcExtractMessage();
  if (window_ == 0) {
    window_ = CreateMessageWindow(
        [this, message](std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam) {
          // OnProgress is tested again here because it is a public field and may have been emptied
          // since the window was made.
          if (msg != message || !OnProgress) return std::intptr_t{0};
          bool abort = false;
          OnProgress(this, static_cast<int>(wparam), reinterpret_cast<ArcExtractingInfo*>(lparam),
                     abort);
          return std::intptr_t{abort ? 1 : 0};
        });
  }
  // Progress is optional: a wrapper that raises here does not keep the command from running.
  try {
    if (archiver_) archiver_->SetOwnerWindow(window_, nullptr);
  } catch (...) {
  }
}

void TArchiveFile::UnregisterOwner() {
  if (!OnProgress) return;
  try {
    if (archiver_) archiver_->KillOwnerWindow(window_);
  } catch (...) {
  }
}

int TArchiveFile::RunCommand(const std::function<int()>& command) {
  RegisterOwner();
  int result = 0;
  try {
    result = command();
  } catch (...) {
    // The command line is taken on failure too, so CommandLine can show what was tried.
    // UnregisterOwner swallows the wrapper's exceptions, which lets the original one reach the
    // caller.
    if (archiver_) command_line_ = archiver_->LastCommandLine();
    UnregisterOwner();
    throw;
  }
  if (archiver_) command_line_ = archiver_->LastCommandLine();
  UnregisterOwner();
  return result;
}

int TArchiveFile::UnpackFiles(ArcWindow window, TArchiverOptions* options,
                              const std::string& folder, const FileArguments& files) {
  TArchiver& archiver = CheckArchiverType();
  const TArchiverOptions& o = options ? *options : options_;
  // Capturing by reference is sound because RunCommand calls the lambda before it returns.
  return RunCommand([&] {
    return archiver.UnpackFiles(window, file_name_, o, folder, files,
                                o.ResFileUsage.Contains(RuOnUnpack), output_);
  });
}

int TArchiveFile::PackStep(ArcWindow window, const TArchiverOptions& o, const std::string& folder,
                           const FileArguments& files) {
  TArchiver& archiver = CheckArchiverType();
  return RunCommand([&] {
    return archiver.PackFiles(window, file_name_, o, folder, files,
                              o.ResFileUsage.Contains(RuOnPack), output_);
  });
}

int TArchiveFile::PackFiles(ArcWindow window, TArchiverOptions* options,
                            const std::string& base_folder, const FileArguments& files) {
  AutoDetect();
  // The library is checked before the file list is built, so a failure here costs no walk through
  // the files.
  CheckArchiverType().CheckPackDLL();
  const TArchiverOptions& o = options ? *options : options_;
  // With PfArchiver the file arguments go to the wrapper as given; otherwise they are expanded
  // into a list here.
  if (o.PackFilter == PfArchiver) return PackStep(window, o, base_folder, files);
  // A copy, because the list building receives it as its own and Jx is cleared below; the caller's
  // options must not change.
  TArchiverOptions copy = o;
  bool abort = false;
  FileListProgress progress = [this](int state, ArcExtractingInfo& info, bool& stop) {
    if (OnProgress) OnProgress(this, state, &info, stop);
  };
  TStringList list = BuildFileList(copy, base_folder, files, abort, progress);
  // Tested before the empty list, so a stop by the user is not reported as a success with nothing
  // to pack.
  if (abort) return kArcErrorUserCancel;
  if (list.Count() == 0) {
    // The wrapper is not run in this case, so text from an earlier command has to be blanked here.
    if (!output_.empty()) output_[0] = '\0';
    return 0;
  }
  copy.Jx.Clear();
  return PackStep(window, copy, base_folder, {static_cast<const TStrings*>(&list)});
}

int TArchiveFile::RemoveItems(ArcWindow window, TArchiverOptions* options,
                              const std::string& folder, const FileArguments& files) {
  // Detection must come before the reference is taken: it may replace the wrapper and would leave
  // an earlier reference dangling.
  AutoDetect();
  TArchiver& archiver = CheckArchiverType();
  const TArchiverOptions& o = options ? *options : options_;
  return RunCommand([&] {
    return archiver.RemoveItems(window, file_name_, o, folder, files,
                                o.ResFileUsage.Contains(RuOnRemoveItem), output_);
  });
}

int TArchiveFile::MakeSfx(ArcWindow window, TArchiverOptions* options, const std::string& folder) {
  TArchiver& archiver = CheckArchiverType();
  const TArchiverOptions& o = options ? *options : options_;
  return RunCommand([&] { return archiver.MakeSfx(window, file_name_, o, folder, output_); });
}

// The check and the listing read the whole archive (a compressed tarball is decoded
// to its end for them): they report to the owner as they go, and can be stopped, as
// the commands do.
int TArchiveFile::CheckArchive(int mode, int extra_mode) {
  AutoDetect();
  TArchiver& archiver = CheckArchiverType();
  return RunCommand([&] { return archiver.CheckArchive(file_name_, mode, extra_mode); });
}

bool TArchiveFile::OpenArchive(ArcWindow window, std::uint32_t mode) {
  AutoDetect();
  TArchiver& archiver = CheckArchiverType();
  ArcHandle handle = 0;
  // RunCommand returns an int, so the handle comes out through the captured variable. If the call
  // raises, listing_handle_ keeps its earlier value.
  RunCommand([&] {
    handle = archiver.OpenArchive(window, file_name_, mode);
    return 0;
  });
  listing_handle_ = handle;
  return listing_handle_ == 0;
}

int TArchiveFile::FindFirst(const std::string& wildcard, ArcMemberRecord& record) {
  return CheckArchiverType().FindFirst(listing_handle_, record, wildcard);
}

int TArchiveFile::FindNext(ArcMemberRecord& record) {
  return CheckArchiverType().FindNext(listing_handle_, record);
}

int TArchiveFile::CloseArchive() {
  const int result = CheckArchiverType().CloseArchive(listing_handle_);
  // Cleared whatever result the wrapper returned, so the closed handle is not used again.
  listing_handle_ = 0;
  return result;
}

}  // namespace quarno
