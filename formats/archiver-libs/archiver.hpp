// The archiver-library wrappers: the abstract TArchiver with its virtual operations
// and one class per outside archiver library, each loading its library by file name,
// looking its entries up on first use and building each operation's command line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/libs/tar32/archiver_abi.hpp"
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

class LibraryModule;

// One outside library as a wrapper reaches it: the module, the prefix its entries share
// ("Unlha" -> "Unlha", "UnlhaOpenArchive", "UnlhaExtractMem", ...) and the text of the
// error raised when it cannot be loaded.
struct ArchiverLibrary {
  const char* file_name;
  const char* prefix;
  const char* failure;
  // CheckArchive passes mode + extra_mode rather than mode alone.
  bool check_adds_extra_mode;
  // The library has the SetOwnerWindowEx / KillOwnerWindowEx pair.
  bool owner_entries;

  LibraryModule& Module() const;
};

// A wrapper over one library: loads it when made and passes the listing, check and
// owner-window calls straight to the library's entries.
class TSingleLibraryArchiver : public TArchiver {
 public:
  void LoadDLL() override;
  void FreeDLL() override;
  ArcHandle OpenArchive(ArcWindow window, const std::string& archive, std::uint32_t mode) override;
  int FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string& wildcard) override;
  int FindNext(ArcHandle handle, ArcMemberRecord& record) override;
  int CloseArchive(ArcHandle handle) override;
  int CheckArchive(const std::string& archive, int mode, int extra_mode) override;
  bool SetOwnerWindow(ArcWindow window, void* callback) override;
  bool KillOwnerWindow(ArcWindow window) override;

 protected:
  explicit TSingleLibraryArchiver(const ArchiverLibrary& library);
  // Keeps the command line and runs it through the library's command entry.
  int RunCommand(const ArchiverLibrary& library, ArcWindow window, const std::string& command,
                 std::string& output);
  // Keeps the command line and runs it through the library's ExtractMem entry.
  int RunExtractMem(const ArchiverLibrary& library, ArcWindow window, const std::string& command,
                    void* buffer, std::uint32_t size, std::uint32_t& written);
  // Opens the file with the probe mode and closes it again; any failure means no.
  // check_first asks the library's CheckArchive (mode 16) before opening.
  static bool ProbeByOpen(const ArchiverLibrary& library, const std::string& file_name,
                          bool must_exist, bool check_first = false);

  const ArchiverLibrary& library_;
};

// The operations a wrapper takes over from TArchiver, declared as each class does.
// UnpackFiles, PackFiles, RemoveItems and UpdateArchive share one parameter list.
#define QUARNO_FILES_OPERATION(name)                                                      \
  int name(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,  \
           const FileArguments&, bool, std::string&) override
#define QUARNO_MAKE_SFX                                                                    \
  int MakeSfx(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&, \
              std::string&) override
#define QUARNO_UNPACK_TO_MEM                                                               \
  int UnpackToMem(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&, \
                  void*, std::uint32_t, std::uint32_t&) override
// A wrapper's builder of the command line for a command word.
#define QUARNO_COMMAND_BUILDER(name)                                                      \
  std::string name(const std::string& word, const TArchiverOptions& options,            \
                   const std::string& archive, const std::string& folder,               \
                   const FileArguments& files, bool use_response_file)

// The classes, one per library (Xxx32 names as the design has them).
class TLha32 : public TSingleLibraryArchiver {
 public:
  TLha32();
  QUARNO_FILES_OPERATION(UnpackFiles);
  QUARNO_FILES_OPERATION(PackFiles);
  QUARNO_FILES_OPERATION(RemoveItems);
  QUARNO_FILES_OPERATION(UpdateArchive);
  QUARNO_MAKE_SFX;
  QUARNO_UNPACK_TO_MEM;
  static bool Probe(const std::string& file_name);

 protected:
  explicit TLha32(const ArchiverLibrary& library) : TSingleLibraryArchiver(library) {}
  // Builds with the Lha switches; raises EArchiver for switches the word refuses.
  QUARNO_COMMAND_BUILDER(BuildCommand);
  // Runs through the Lha library, also for the ARJ wrapper built on this one.
  int RunLha(ArcWindow window, const std::string& command, std::string& output);
};

class TArj32 : public TLha32 {
 public:
  TArj32();
  QUARNO_FILES_OPERATION(UnpackFiles);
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
  QUARNO_FILES_OPERATION(UnpackFiles);
  QUARNO_FILES_OPERATION(PackFiles);
  QUARNO_FILES_OPERATION(RemoveItems);
  QUARNO_FILES_OPERATION(UpdateArchive);
  QUARNO_MAKE_SFX;
  QUARNO_UNPACK_TO_MEM;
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
  // The unzip switches; an empty word makes the line for the memory entry.
  QUARNO_COMMAND_BUILDER(BuildExtract);
};

class TCab32 : public TSingleLibraryArchiver {
 public:
  TCab32();
  QUARNO_FILES_OPERATION(UnpackFiles);
  QUARNO_FILES_OPERATION(PackFiles);
  QUARNO_MAKE_SFX;
  QUARNO_UNPACK_TO_MEM;
  static bool Probe(const std::string& file_name);
  // Runs one finished command line through the library's command entry.
  int Execute(ArcWindow window, const std::string& command_line, std::string& output);

 private:
  QUARNO_COMMAND_BUILDER(Build);
};

class TTar32 : public TSingleLibraryArchiver {
 public:
  TTar32();
  QUARNO_FILES_OPERATION(UnpackFiles);
  QUARNO_FILES_OPERATION(PackFiles);
  // Deleting members rewrites the tarball without them (command word "d").
  QUARNO_FILES_OPERATION(RemoveItems);
  QUARNO_MAKE_SFX;
  QUARNO_UNPACK_TO_MEM;
  // The tar library's answer for a file (0 when it is missing or says no).
  static int ArchiveKind(const std::string& file_name);

 protected:
  virtual std::string CompressionSwitches(const TArchiverOptions& options) const;
  QUARNO_COMMAND_BUILDER(Build);
};

class TTgz32 : public TTar32 {
 protected:
  std::string CompressionSwitches(const TArchiverOptions& options) const override;
};

class TBZ232 : public TTar32 {
 public:
  QUARNO_MAKE_SFX;

 protected:
  std::string CompressionSwitches(const TArchiverOptions& options) const override;
};

class TRar32 : public TSingleLibraryArchiver {
 public:
  TRar32();
  QUARNO_FILES_OPERATION(UnpackFiles);
  QUARNO_UNPACK_TO_MEM;
  static bool Probe(const std::string& file_name);
};

class TBGA32 : public TSingleLibraryArchiver {
 public:
  TBGA32();
  QUARNO_FILES_OPERATION(UnpackFiles);
  QUARNO_FILES_OPERATION(PackFiles);
  QUARNO_FILES_OPERATION(RemoveItems);
  QUARNO_MAKE_SFX;
  static bool Probe(const std::string& file_name);

 private:
  QUARNO_COMMAND_BUILDER(Build);
};

class TGCA32 : public TSingleLibraryArchiver {
 public:
  TGCA32();
  QUARNO_FILES_OPERATION(UnpackFiles);
};

// The BEL library lists by file name rather than by an open handle.
class TBel32 : public TSingleLibraryArchiver {
 public:
  TBel32();
  ArcHandle OpenArchive(ArcWindow window, const std::string& archive, std::uint32_t mode) override;
  int FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string& wildcard) override;
  int CloseArchive(ArcHandle handle) override;
  QUARNO_FILES_OPERATION(UnpackFiles);

 private:
  std::string listing_path_;
};

class TYZ1 : public TSingleLibraryArchiver {
 public:
  TYZ1();
  QUARNO_FILES_OPERATION(UnpackFiles);
  QUARNO_FILES_OPERATION(PackFiles);
  QUARNO_MAKE_SFX;
  static bool Probe(const std::string& file_name);

 private:
  QUARNO_COMMAND_BUILDER(Build);
};

#undef QUARNO_FILES_OPERATION
#undef QUARNO_MAKE_SFX
#undef QUARNO_UNPACK_TO_MEM
#undef QUARNO_COMMAND_BUILDER

// A new wrapper of the kind (loads its library; EArchiver when it is missing).
std::unique_ptr<TArchiver> CreateArchiver(TArchiverType type);

// Where the program's self-extractor stubs are looked for: the folders of PATH. Empty
// when not found.
std::string FindSfxStub(const std::string& stub_name);

}  // namespace quarno
