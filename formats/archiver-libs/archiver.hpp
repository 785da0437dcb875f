// The archiver-library wrappers: the abstract TArchiver with its virtual operations
// and one class per outside archiver library, each loading its library by file name,
// looking its entries up on first use and building each operation's command line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "formats/archiver-libs/archiver_abi.hpp"
#include "formats/archiver-libs/archiver_options.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/exceptions.hpp"

namespace quarno {

// Every error of the archiver-library family.
QUARNO_EXCEPTION(EArchiver, Exception);

enum TArchiverType : int {
  AtLha,
  AtZip,
  AtCab,
  AtArj,
  AtTar,
  AtTgz,
  AtBZ2,
  AtRar,
  AtBga,
  AtYz1,
  AtGCA,
  AtBel,
  AtNone,
  AtAutoDetect,
};

// The class library's date-time of a DOS date and time; 0 for both 0 or a value
// that does not convert.
TDateTime DosDateTimeToDateTime(std::uint16_t dos_date, std::uint16_t dos_time);

// The wrapper kind for a file: by its extension (".exe" asks the content probes), or
// by its content (each library's probe; the last that accepts wins).
TArchiverType ArchiverTypeByName(const std::string& file_name, bool by_extension);

class TArchiver {
 public:
  TArchiver() = default;
  virtual ~TArchiver() = default;
  TArchiver(const TArchiver&) = delete;
  TArchiver& operator=(const TArchiver&) = delete;

  virtual void LoadDLL();
  virtual void FreeDLL();
  virtual ArcHandle OpenArchive(ArcWindow window, const std::string& archive, std::uint32_t mode);
  virtual int FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string& wildcard);
  virtual int FindNext(ArcHandle handle, ArcMemberRecord& record);
  virtual int CloseArchive(ArcHandle handle);
  virtual int UnpackFiles(ArcWindow window, const std::string& archive,
                          const TArchiverOptions& options, const std::string& folder,
                          const FileArguments& files, bool use_response_file,
                          std::string& output) = 0;
  virtual int PackFiles(ArcWindow window, const std::string& archive,
                        const TArchiverOptions& options, const std::string& folder,
                        const FileArguments& files, bool use_response_file, std::string& output);
  virtual int RemoveItems(ArcWindow window, const std::string& archive,
                          const TArchiverOptions& options, const std::string& folder,
                          const FileArguments& files, bool use_response_file,
                          std::string& output);
  virtual int UpdateArchive(ArcWindow window, const std::string& archive,
                            const TArchiverOptions& options, const std::string& folder,
                            const FileArguments& files, bool use_response_file,
                            std::string& output);
  virtual int MakeSfx(ArcWindow window, const std::string& archive,
                      const TArchiverOptions& options, const std::string& folder,
                      std::string& output);
  virtual int UnpackToMem(ArcWindow window, const std::string& archive,
                          const TArchiverOptions& options, const std::string& member,
                          void* buffer, std::uint32_t buffer_size, std::uint32_t& written);
  virtual int CheckArchive(const std::string& archive, int mode, int extra_mode);
  virtual bool SetOwnerWindow(ArcWindow window, void* callback);
  virtual bool KillOwnerWindow(ArcWindow window);
  virtual void CheckPackDLL() { LoadDLL(); }

  ArcWindow OwnerWindow() const { return owner_window_; }
  // The full command line of the last operation that built one.
  const std::string& LastCommandLine() const { return last_command_line_; }

 protected:
  ArcWindow owner_window_ = 0;
  std::string last_command_line_;
};

// The classes, one per library (Xxx32 names as the design has them).
class TLha32 : public TArchiver {
 public:
  TLha32();
  void LoadDLL() override;
  void FreeDLL() override;
  ArcHandle OpenArchive(ArcWindow window, const std::string& archive, std::uint32_t mode) override;
  int FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string& wildcard) override;
  int FindNext(ArcHandle handle, ArcMemberRecord& record) override;
  int CloseArchive(ArcHandle handle) override;
  int UnpackFiles(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                  const FileArguments&, bool, std::string&) override;
  int PackFiles(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                const FileArguments&, bool, std::string&) override;
  int RemoveItems(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                  const FileArguments&, bool, std::string&) override;
  int UpdateArchive(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                    const FileArguments&, bool, std::string&) override;
  int MakeSfx(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
              std::string&) override;
  int UnpackToMem(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                  void*, std::uint32_t, std::uint32_t&) override;
  int CheckArchive(const std::string& archive, int mode, int extra_mode) override;
  bool SetOwnerWindow(ArcWindow window, void* callback) override;
  bool KillOwnerWindow(ArcWindow window) override;
  static bool Probe(const std::string& file_name);

 protected:
  struct NoLoad {};
  explicit TLha32(NoLoad) {}
  // Builds with the Lha switches; raises EArchiver for switches the word refuses.
  std::string BuildCommand(const std::string& word, const TArchiverOptions& options,
                           const std::string& archive, const std::string& folder,
                           const FileArguments& files, bool use_response_file);
  int RunLha(ArcWindow window, const std::string& command, std::string& output);
};

class TArj32 : public TLha32 {
 public:
  TArj32();
  void LoadDLL() override;
  void FreeDLL() override;
  ArcHandle OpenArchive(ArcWindow window, const std::string& archive, std::uint32_t mode) override;
  int FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string& wildcard) override;
  int FindNext(ArcHandle handle, ArcMemberRecord& record) override;
  int CloseArchive(ArcHandle handle) override;
  int UnpackFiles(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                  const FileArguments&, bool, std::string&) override;
  int CheckArchive(const std::string& archive, int mode, int extra_mode) override;
  bool SetOwnerWindow(ArcWindow window, void* callback) override;
  bool KillOwnerWindow(ArcWindow window) override;
  static bool Probe(const std::string& file_name);
};

class TZip32 : public TArchiver {
 public:
  TZip32();
  void LoadDLL() override;
  void FreeDLL() override;
  void CheckPackDLL() override;
  ArcHandle OpenArchive(ArcWindow window, const std::string& archive, std::uint32_t mode) override;
  int FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string& wildcard) override;
  int FindNext(ArcHandle handle, ArcMemberRecord& record) override;
  int CloseArchive(ArcHandle handle) override;
  int UnpackFiles(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                  const FileArguments&, bool, std::string&) override;
  int PackFiles(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                const FileArguments&, bool, std::string&) override;
  int RemoveItems(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                  const FileArguments&, bool, std::string&) override;
  int UpdateArchive(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                    const FileArguments&, bool, std::string&) override;
  int MakeSfx(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
              std::string&) override;
  int UnpackToMem(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                  void*, std::uint32_t, std::uint32_t&) override;
  int CheckArchive(const std::string& archive, int mode, int extra_mode) override;
  bool SetOwnerWindow(ArcWindow window, void* callback) override;
  bool KillOwnerWindow(ArcWindow window) override;
  static bool Probe(const std::string& file_name);
  // "\" -> "/" and "[" -> "[[]", the names the zip libraries read.
  static std::string ConvertName(const std::string& name);

 private:
  std::string BuildCreate(const std::string& word, const TArchiverOptions& options,
                          const std::string& archive, const FileArguments& files,
                          bool use_response_file);
};

class TCab32 : public TArchiver {
 public:
  TCab32();
  void LoadDLL() override;
  void FreeDLL() override;
  ArcHandle OpenArchive(ArcWindow window, const std::string& archive, std::uint32_t mode) override;
  int FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string& wildcard) override;
  int FindNext(ArcHandle handle, ArcMemberRecord& record) override;
  int CloseArchive(ArcHandle handle) override;
  int UnpackFiles(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                  const FileArguments&, bool, std::string&) override;
  int PackFiles(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                const FileArguments&, bool, std::string&) override;
  int MakeSfx(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
              std::string&) override;
  int UnpackToMem(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                  void*, std::uint32_t, std::uint32_t&) override;
  int CheckArchive(const std::string& archive, int mode, int extra_mode) override;
  bool SetOwnerWindow(ArcWindow window, void* callback) override;
  bool KillOwnerWindow(ArcWindow window) override;
  static bool Probe(const std::string& file_name);
  // Runs one finished command line through the library's command entry.
  int Execute(ArcWindow window, const std::string& command_line, std::string& output);

 private:
  std::string Build(const std::string& word, const TArchiverOptions& options,
                    const std::string& archive, const std::string& folder,
                    const FileArguments& files, bool use_response_file);
};

class TTar32 : public TArchiver {
 public:
  TTar32();
  void LoadDLL() override;
  void FreeDLL() override;
  ArcHandle OpenArchive(ArcWindow window, const std::string& archive, std::uint32_t mode) override;
  int FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string& wildcard) override;
  int FindNext(ArcHandle handle, ArcMemberRecord& record) override;
  int CloseArchive(ArcHandle handle) override;
  int UnpackFiles(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                  const FileArguments&, bool, std::string&) override;
  int PackFiles(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                const FileArguments&, bool, std::string&) override;
  // Deleting members rewrites the tarball without them (command word "d").
  int RemoveItems(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                  const FileArguments&, bool, std::string&) override;
  int MakeSfx(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
              std::string&) override;
  int UnpackToMem(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                  void*, std::uint32_t, std::uint32_t&) override;
  int CheckArchive(const std::string& archive, int mode, int extra_mode) override;
  bool SetOwnerWindow(ArcWindow window, void* callback) override;
  bool KillOwnerWindow(ArcWindow window) override;
  // The tar library's answer for a file (0 when it is missing or says no).
  static int ArchiveKind(const std::string& file_name);

 protected:
  virtual std::string CompressionSwitches(const TArchiverOptions& options) const;
  std::string Build(const std::string& word, const TArchiverOptions& options,
                    const std::string& archive, const std::string& folder,
                    const FileArguments& files, bool use_response_file);
  int Run(ArcWindow window, const std::string& command, std::string& output);
};

class TTgz32 : public TTar32 {
 protected:
  std::string CompressionSwitches(const TArchiverOptions& options) const override;
};

class TBZ232 : public TTar32 {
 public:
  int MakeSfx(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
              std::string&) override;

 protected:
  std::string CompressionSwitches(const TArchiverOptions& options) const override;
};

class TRar32 : public TArchiver {
 public:
  TRar32();
  void LoadDLL() override;
  void FreeDLL() override;
  ArcHandle OpenArchive(ArcWindow window, const std::string& archive, std::uint32_t mode) override;
  int FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string& wildcard) override;
  int FindNext(ArcHandle handle, ArcMemberRecord& record) override;
  int CloseArchive(ArcHandle handle) override;
  int UnpackFiles(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                  const FileArguments&, bool, std::string&) override;
  int UnpackToMem(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                  void*, std::uint32_t, std::uint32_t&) override;
  int CheckArchive(const std::string& archive, int mode, int extra_mode) override;
  bool SetOwnerWindow(ArcWindow window, void* callback) override;
  bool KillOwnerWindow(ArcWindow window) override;
  static bool Probe(const std::string& file_name);
};

class TBGA32 : public TArchiver {
 public:
  TBGA32();
  void LoadDLL() override;
  void FreeDLL() override;
  ArcHandle OpenArchive(ArcWindow window, const std::string& archive, std::uint32_t mode) override;
  int FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string& wildcard) override;
  int FindNext(ArcHandle handle, ArcMemberRecord& record) override;
  int CloseArchive(ArcHandle handle) override;
  int UnpackFiles(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                  const FileArguments&, bool, std::string&) override;
  int PackFiles(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                const FileArguments&, bool, std::string&) override;
  int RemoveItems(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                  const FileArguments&, bool, std::string&) override;
  int MakeSfx(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
              std::string&) override;
  int CheckArchive(const std::string& archive, int mode, int extra_mode) override;
  bool SetOwnerWindow(ArcWindow window, void* callback) override;
  bool KillOwnerWindow(ArcWindow window) override;
  static bool Probe(const std::string& file_name);

 private:
  std::string Build(const std::string& word, const TArchiverOptions& options,
                    const std::string& archive, const std::string& folder,
                    const FileArguments& files, bool use_response_file);
};

class TGCA32 : public TArchiver {
 public:
  TGCA32();
  void LoadDLL() override;
  void FreeDLL() override;
  ArcHandle OpenArchive(ArcWindow window, const std::string& archive, std::uint32_t mode) override;
  int FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string& wildcard) override;
  int FindNext(ArcHandle handle, ArcMemberRecord& record) override;
  int CloseArchive(ArcHandle handle) override;
  int UnpackFiles(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                  const FileArguments&, bool, std::string&) override;
  int CheckArchive(const std::string& archive, int mode, int extra_mode) override;
};

class TBel32 : public TArchiver {
 public:
  TBel32();
  void LoadDLL() override;
  void FreeDLL() override;
  ArcHandle OpenArchive(ArcWindow window, const std::string& archive, std::uint32_t mode) override;
  int FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string& wildcard) override;
  int FindNext(ArcHandle handle, ArcMemberRecord& record) override;
  int CloseArchive(ArcHandle handle) override;
  int UnpackFiles(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                  const FileArguments&, bool, std::string&) override;
  int CheckArchive(const std::string& archive, int mode, int extra_mode) override;

 private:
  std::string listing_path_;
};

class TYZ1 : public TArchiver {
 public:
  TYZ1();
  void LoadDLL() override;
  void FreeDLL() override;
  ArcHandle OpenArchive(ArcWindow window, const std::string& archive, std::uint32_t mode) override;
  int FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string& wildcard) override;
  int FindNext(ArcHandle handle, ArcMemberRecord& record) override;
  int CloseArchive(ArcHandle handle) override;
  int UnpackFiles(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                  const FileArguments&, bool, std::string&) override;
  int PackFiles(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                const FileArguments&, bool, std::string&) override;
  int MakeSfx(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
              std::string&) override;
  int CheckArchive(const std::string& archive, int mode, int extra_mode) override;
  bool SetOwnerWindow(ArcWindow window, void* callback) override;
  bool KillOwnerWindow(ArcWindow window) override;
  static bool Probe(const std::string& file_name);

 private:
  std::string Build(const std::string& word, const TArchiverOptions& options,
                    const std::string& archive, const std::string& folder,
                    const FileArguments& files, bool use_response_file);
};

// A new wrapper of the kind (loads its library; EArchiver when it is missing).
std::unique_ptr<TArchiver> CreateArchiver(TArchiverType type);

// Where the program's self-extractor stubs are looked for: the folders of PATH. Empty
// when not found.
std::string FindSfxStub(const std::string& stub_name);

}  // namespace quarno
