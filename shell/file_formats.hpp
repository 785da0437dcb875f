// Lists of files as they travel: a file-drop list, a shell item-identifier
// array, a single file name ("FileName", "FileNameW"), and the names under
// which dropped files are to be stored ("FileNameMap", "FileNameMapW"); and
// the data formats the drop components show for them.
#pragma once

#include <string>
#include <vector>

#include "shell/data_format.hpp"

namespace quarno {

// ---- data formats ------------------------------------------------------------------

class TFileDataFormat : public TCustomDataFormat {
 public:
  explicit TFileDataFormat(TDragDropComponent* owner) : TCustomDataFormat(owner, "TFileDataFormat") {}
  const std::vector<std::string>& Files() const { return files_; }
  void SetFiles(std::vector<std::string> files);
  void AddFile(std::string file);
  void Clear() override;
  bool HasData() const override { return !files_.empty(); }

 private:
  std::vector<std::string> files_;
};

class TFileMapDataFormat : public TCustomDataFormat {
 public:
  explicit TFileMapDataFormat(TDragDropComponent* owner) : TCustomDataFormat(owner, "TFileMapDataFormat") {}
  const std::vector<std::string>& MappedNames() const { return names_; }
  void SetMappedNames(std::vector<std::string> names);
  void Clear() override;
  bool HasData() const override { return !names_.empty(); }

 private:
  std::vector<std::string> names_;
};

// Item-identifier lists, each a byte string with its terminator: item 0 is
// the absolute list of the common parent folder, the others are relative to
// it.
class TPIDLDataFormat : public TCustomDataFormat {
 public:
  explicit TPIDLDataFormat(TDragDropComponent* owner) : TCustomDataFormat(owner, "TPIDLDataFormat") {}
  const std::vector<std::string>& IDLists() const { return lists_; }
  void SetIDLists(std::vector<std::string> lists);
  void Clear() override;
  bool HasData() const override { return !lists_.empty(); }

 private:
  std::vector<std::string> lists_;
};

// The file-name view of an identifier list: one path per item after the
// parent ("" for an item without a path).
int FilenameCount(const std::vector<std::string>& lists);
// Raises "Filename index out of range" outside 0 .. count-1.
std::string FilenameAt(const std::vector<std::string>& lists, int index);
std::vector<std::string> Filenames(const std::vector<std::string>& lists);
// Builds the lists from paths: the nearest common parent, then each path's
// rest. False (and `lists` empty, `error` saying which) when a path does not
// parse.
bool IDListsFromPaths(const std::vector<std::string>& paths, std::vector<std::string>& lists,
                      std::string* error = nullptr);

// ---- clipboard formats ------------------------------------------------------------

// The file-drop list (written in 8-bit; read in either width).
class TFileClipboardFormat : public TCustomSimpleClipboardFormat {
 public:
  std::vector<std::string> Files;
  std::string ClassName() const override { return "TFileClipboardFormat"; }
  std::uint16_t GetClipboardFormat() override { return ole::CF_HDROP; }
  void Clear() override { Files.clear(); }
  bool HasData() const override { return !Files.empty(); }
  bool Assign(TCustomDataFormat& from) override;
  bool AssignTo(TCustomDataFormat& to) override;

 protected:
  bool TakeBytes(const std::uint8_t* bytes, std::size_t size) override;
  bool PutBytes(std::uint8_t* buffer, std::size_t size) const override;
  std::size_t ByteSize() const override;
};

// "Shell IDList Array".
class TPIDLClipboardFormat : public TCustomSimpleClipboardFormat {
 public:
  std::vector<std::string> IDLists;
  std::string ClassName() const override { return "TPIDLClipboardFormat"; }
  std::uint16_t GetClipboardFormat() override;
  void Clear() override { IDLists.clear(); }
  bool HasData() const override { return !IDLists.empty(); }
  bool Assign(TCustomDataFormat& from) override;
  bool AssignTo(TCustomDataFormat& to) override;

 protected:
  bool TakeBytes(const std::uint8_t* bytes, std::size_t size) override;
  bool PutBytes(std::uint8_t* buffer, std::size_t size) const override;
  std::size_t ByteSize() const override;
};

// "FileName": the first file only, as NUL-terminated 8-bit text.
class TFilenameClipboardFormat : public TCustomTextClipboardFormat {
 public:
  std::string ClassName() const override { return "TFilenameClipboardFormat"; }
  std::uint16_t GetClipboardFormat() override;
  bool Assign(TCustomDataFormat& from) override;
  bool AssignTo(TCustomDataFormat& to) override;
};

// "FileNameW": the same in UTF-16.
class TFilenameWClipboardFormat : public TCustomWideTextClipboardFormat {
 public:
  std::string ClassName() const override { return "TFilenameWClipboardFormat"; }
  std::uint16_t GetClipboardFormat() override;
  bool Assign(TCustomDataFormat& from) override;
  bool AssignTo(TCustomDataFormat& to) override;
};

// "FileNameMap" and "FileNameMapW": names one after another, each ended by
// a NUL, then one more NUL; no header.
class TFilenameMapClipboardFormat : public TCustomSimpleClipboardFormat {
 public:
  explicit TFilenameMapClipboardFormat(bool wide) : wide_(wide) {}
  std::vector<std::string> Names;
  std::string ClassName() const override {
    return wide_ ? "TFilenameMapWClipboardFormat" : "TFilenameMapClipboardFormat";
  }
  std::uint16_t GetClipboardFormat() override;
  void Clear() override { Names.clear(); }
  bool HasData() const override { return !Names.empty(); }
  bool Assign(TCustomDataFormat& from) override;
  bool AssignTo(TCustomDataFormat& to) override;

 protected:
  bool TakeBytes(const std::uint8_t* bytes, std::size_t size) override;
  bool PutBytes(std::uint8_t* buffer, std::size_t size) const override;
  std::size_t ByteSize() const override;

 private:
  bool wide_;
};

void RegisterFileFormats(TDataFormatMap& map);

}  // namespace quarno
