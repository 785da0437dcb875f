// The LHA writer on arbitrary input. The first byte picks the road:
//  - even: the rest is cut into files (each piece's first byte gives its length and
//    name), packed into a new archive, stored or compressed, then read back through
//    the library's reader: every file must list and extract to the same bytes;
//  - odd: the rest is an archive already there, to which a file is added and from
//    which a member is deleted: each rewrite either fails and leaves the bytes as they
//    were, or keeps every member it did not touch byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz/support/scratch_folder.hpp"
#include "platform/libs/tar32/libarchive_backend.hpp"
#include "platform/libs/unlha32/lha_headers.hpp"
#include "platform/libs/unlha32/lha_writer.hpp"

using namespace quarno;
using namespace quarno::arclib;

namespace {

std::string ReadAll(const std::string& path) {
  TFileStream in(path, fmOpenRead);
  return in.ReadBytes(in.Size());
}

std::vector<std::string> RawMembers(const std::string& bytes, int* code) {
  std::vector<lha::MemberSpan> spans;
  *code = lha::ScanMembers(bytes, spans);
  std::vector<std::string> members;
  for (const auto& span : spans) members.push_back(bytes.substr(span.offset, span.header_size + span.data_size));
  return members;
}

void RoundTrip(const std::string& folder, const std::uint8_t* data, size_t size, int flags) {
  const std::string source = folder + "src/";
  RemoveFolderTree(folder + "src", folder);
  RemoveFolderTree(folder + "out", folder);
  ForceDirectories(source);
  std::map<std::string, std::string> files;
  size_t at = 0;
  while (at < size && files.size() < 8) {
    const size_t length = std::min<size_t>(static_cast<size_t>(data[at]) * 64, size - at - 1);
    const std::string name = (data[at] & 1 ? "d/" : "") + std::string("f") + std::to_string(files.size());
    files[name] = std::string(reinterpret_cast<const char*>(data + at + 1), length);
    at += 1 + length;
  }
  lha::WriteRequest request;
  request.archive = folder + "new.lzh";
  request.base_folder = source;
  const lha::PackMethod methods[] = {lha::PackMethod::kStore, lha::PackMethod::kLh5,
                                     lha::PackMethod::kLh6, lha::PackMethod::kLh7};
  request.method = methods[(flags >> 1) & 3];
  for (const auto& [name, content] : files) {
    if (name.find('/') != std::string::npos) ForceDirectories(source + "d");
    TFileStream out(source + name, fmCreate);
    if (!content.empty()) out.WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
    request.files.push_back(name);
  }
  DeleteFile(request.archive);
  std::vector<MemberFailure> failures;
  if (lha::WriteArchive(request, failures) != 0) abort();
  Listing listing;
  if (!ListArchive(ArchiveKind::kLha, request.archive, listing)) abort();
  if (listing.members.size() != files.size() || listing.error_after != -1) abort();
  if (CheckArchive(ArchiveKind::kLha, request.archive) != 1) abort();
  if (ExtractArchive(ArchiveKind::kLha, request.archive, folder + "out", true, {}) != 0) abort();
  for (const auto& [name, content] : files) {
    if (ReadAll(folder + "out/" + name) != content) abort();
  }
}

void Rewrite(const std::string& folder, const std::uint8_t* data, size_t size, int flags) {
  const std::string archive = folder + "old.lzh";
  fuzzing::WriteInput(archive, data, size);
  const std::string before = ReadAll(archive);
  int code = 0;
  const std::vector<std::string> members = RawMembers(before, &code);
  lha::WriteRequest request;
  request.archive = archive;
  std::vector<MemberFailure> failures;
  if (flags & 2) {
    fuzzing::WriteInput(folder + "added.txt", data, std::min<size_t>(size, 100));
    request.base_folder = folder;
    request.files = {"added.txt"};
  } else {
    request.mode = lha::WriteMode::kRemove;
    request.files = {"f0"};
  }
  const int result = lha::WriteArchive(request, failures);
  const std::string after = ReadAll(archive);
  if (result != 0) {
    if (after != before) abort();
    return;
  }
  // A rewrite only of what could be walked whole.
  if (code != 0) abort();
  int after_code = 0;
  const std::vector<std::string> kept = RawMembers(after, &after_code);
  if (after_code != 0) abort();
  size_t k = 0;
  for (const std::string& member : members) {
    if (k < kept.size() && kept[k] == member) ++k;
  }
  // Every old member is there in order, but for the one replaced or deleted.
  if (k + 1 < members.size()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const std::string& folder = fuzzing::ScratchFolder("lha-write-fuzz");
  if (data[0] & 1) {
    Rewrite(folder, data + 1, size - 1, data[0]);
  } else {
    RoundTrip(folder, data + 1, size - 1, data[0]);
  }
  return 0;
}
