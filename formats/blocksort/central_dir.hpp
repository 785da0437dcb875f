// The central directory of a block-sorting archive: one central file header
// per member, then the end record whose last field (the last 4 bytes of the
// file) is the directory's offset.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/streams.hpp"

namespace quarno {

// Where the shell's type name for a member's name comes from (by extension
// only). With none set, type names are empty.
void SetMemberTypeNameSource(std::function<std::string(const std::string& file_name)> source);

class TCentralFileHeader {
 public:
  uint32_t PackedSize = 0;        // the blocks' streams, their 20-byte headers not counted
  uint32_t UncompressedSize = 0;
  uint32_t Blocks = 0;
  uint32_t FirstBlockOffset = 0;  // the member's first "DATA" record
  uint32_t DateTime = 0;          // DOS date and time of the source file
  uint32_t Attributes = 0;
  // The stored string: the source's folder and name as given when it was
  // added, '\' separated, 8-bit characters.
  std::string FileName;
  int IconIndex = -1;

  // Everything up to and including the last '\', '/' or ':', and the rest.
  std::string Folder() const;
  std::string Name() const;
  // Whether the stored string is a whole source path (a leading '\' or '/', or
  // a drive) rather than a path relative to the folder the files were added
  // from. Whole paths say where a file once lay, not where it belongs.
  bool IsWholeSourcePath() const;
  // The name the member is known by: its relative path, folders included, or
  // for a whole source path the name part alone.
  std::string MemberName() const;
  // "?" until first asked for, then kept.
  const std::string& TypeName();
  const std::string& DateText();

  // Bytes of the record in the file: tag, six fields, name, zero byte.
  size_t RecordSize() const { return 4 + 6 * 4 + FileName.size() + 1; }

 private:
  std::string type_name_ = "?";
  std::string date_text_ = "?";
};

class TCentralDir {
 public:
  std::vector<std::unique_ptr<TCentralFileHeader>> Headers;
  // Offset of the first central file header; -1 until read.
  int64_t EndOffset = -1;
  uint32_t BlockSize = 0;

  int Count() const { return static_cast<int>(Headers.size()); }
  TCentralFileHeader& operator[](int index) { return *Headers[static_cast<size_t>(index)]; }
  void Clear();

  // Reads the directory of an archive of `file_size` bytes. Raises
  // ESignatureWrong ("Wrong Signature. Archive could be corrupted.") when a
  // record has a wrong tag, or when the offset, a record or a name does not
  // lie within the file.
  void Load(TStream& file, int64_t file_size);
  // Writes the headers and the end record at the stream's position, which
  // becomes the directory offset. Raises EFormatLimit when an offset does not
  // fit the format.
  void Store(TStream& file);
};

}  // namespace quarno
