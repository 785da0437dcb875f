// Whole files through the coders: a coded text file into the file it holds,
// and a file into coded text. Both stream, so files of any size pass in small
// pieces.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "formats/coders/enc_coder.hpp"

namespace quarno {

enum class TextEncoding { kUU, kXX, kBase64 };

std::unique_ptr<TEncCoder> CreateTextEncoder(TextEncoding encoding);
std::unique_ptr<TEncCoder> CreateTextDecoder(TextEncoding encoding);

struct DecodedTextFile {
  std::string name;                   // as the header gives it
  std::string path;                   // the file written
  std::vector<std::string> messages;  // warnings, e.g. data that ended without "end"
};

// Decodes the file coded in encoded_file into target_folder, under the last
// part of the name its header gives (folders and drive letters in the name
// are dropped), replacing a file of that name. Base64 text without a header is
// written under fallback_name when one is given. Raises EIdException for bad
// data and when no header names a file, EUnsafePath for a name that cannot be
// a file in the folder (such as ".."), and the file errors of reading and
// writing. A file cut short by an error is removed.
DecodedTextFile DecodeTextFile(const std::string& encoded_file, const std::string& target_folder,
                               TextEncoding encoding, const std::string& fallback_name = {});

// Codes source into the text file target (replacing it). UU and XX name the
// file in their header (name, else the source's file name) and use lines of
// 45 bytes; Base64 is one line without a header.
void EncodeTextFile(const std::string& source, const std::string& target, TextEncoding encoding,
                    const std::string& name = {});

}  // namespace quarno
