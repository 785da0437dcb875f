// The text-encoding adapters (types _Uue, _Xxe, _B64): a coded text file is an
// archive of one member, the file it holds. Listing names that member from the
// decoder's header; extraction decodes it into ExtractTo; the UU adapter also
// codes a file into UU text (the add operation). Each call makes its coder for
// one file and frees it right after.
#pragma once

#include <string>

#include "engine/adapter_registry.hpp"
#include "formats/coders/text_file_coding.hpp"

namespace quarno {

// The name the coded file's header gives, read no further than that header;
// "" when the file holds none. Raises the decoder's errors for text it cannot
// read before the header, and the file errors.
std::string FindCodedFileName(const std::string& coded_file, TextEncoding encoding);

class TTextCodingAdapter : public TArchiveAdapter {
 public:
  explicit TTextCodingAdapter(TextEncoding encoding) : encoding_(encoding) {}
  bool Run(TArkDir& engine, OperationType operation) override;

 private:
  bool List(TArkDir& engine);
  bool Extract(TArkDir& engine);
  bool Encode(TArkDir& engine);

  TextEncoding encoding_;
};

}  // namespace quarno
