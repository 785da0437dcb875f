#include "engine/kind_limits.hpp"

#include <array>
#include <string_view>

#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

struct Limit {
  const char* extensions;  // upper case, each with its dot, blank separated
  bool writes;             // add, delete
  bool tests;
  bool extracts = true;
};

// Kinds whose back-ends read them but have no writer or no test here. Zip,
// cabinet, tar, gzip, bzip2 and the block-sorting format are written; UU
// files are written by encoding the files added.
constexpr std::array<Limit, 11> kLimits = {{
    {".LHA .LZH .LZS", false, true},
    {".ARJ .A00 .A01 .A02 .A03 .A04 .A05 .A06 .A07 .A08 .A09 .A10 .A11 .A12 .A13 .A14 .A15 "
     ".A16 .A17 .A18 .A19",
     false, true},
    {".RAR .R00 .R01 .R02 .R03 .R04 .R05 .R06 .R07 .R08 .R09 .R10 .R11 .R12 .R13 .R14 .R15 "
     ".R16 .R17 .R18 .R19",
     false, true},
    {".ACE .C00 .C01 .C02 .C03 .C04 .C05 .C06 .C07 .C08 .C09 .C10 .C11 .C12 .C13 .C14 .C15 "
     ".C16 .C17 .C18 .C19",
     false, true},
    // Packages and old Unix kinds: the tar back-end would rewrite them as tar
    // or gzip files under the same name.
    {".A .LIB .DEB .RPM .CPIO .Z .TAZ .TZ", false, true},
    {".RS", true, false},
    {".CZIP", true, false},
    {".UUE .UU .ENC", true, false},
    {".XXE .B64", false, false},
    {".PAK .WAD .ARC", false, false},
    {".ZOO", false, false, false},
}};

const Limit* FindLimit(const std::string& extension) {
  if (extension.size() < 2) return nullptr;
  const std::string wanted = UpperCase(extension);
  for (const Limit& limit : kLimits) {
    std::string_view list = limit.extensions;
    while (!list.empty()) {
      const size_t blank = list.find(' ');
      if (list.substr(0, blank) == wanted) return &limit;
      list.remove_prefix(blank == std::string_view::npos ? list.size() : blank + 1);
    }
  }
  return nullptr;
}

}  // namespace

std::string KindLimit(const std::string& archive, OperationType operation) {
  const std::string extension = ExtractFileExt(archive);
  const Limit* limit = FindLimit(extension);
  if (!limit) return {};
  const std::string kind = UpperCase(extension.substr(1)) + " archives";
  const bool writing = operation == _Add || operation == _Delete;
  if (writing && !limit->writes) return kind + " can be read but not written.";
  if (operation == _Test && !limit->tests) return kind + " can be read but not tested.";
  if (operation == _Extract && !limit->extracts) return kind + " can be listed but not extracted.";
  return {};
}

}  // namespace quarno
