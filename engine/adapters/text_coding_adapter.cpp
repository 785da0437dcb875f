#include "engine/adapters/text_coding_adapter.hpp"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "engine/adapters/member_filling.hpp"
#include "engine/adapters/package_readers.hpp"
#include "engine/ark_dir.hpp"
#include "formats/coders/uu_coder.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/streams.hpp"
#include "platform/base/strings.hpp"
#include "platform/base/temp_folder.hpp"

namespace quarno {

namespace {

constexpr int64_t kReadBlock = 4096;
constexpr int kUULineBytes = 45;

std::string EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUU: return "UU";
    case TextEncoding::kXX: return "XX";
    case TextEncoding::kBase64: return "Base64";
  }
  return {};
}

// The text of an output item without its "<code>;".
std::string ItemText(std::string item) {
  CutAtDelimiter(item, ";", true);
  return item;
}

}  // namespace

std::string FindCodedFileName(const std::string& coded_file, TextEncoding encoding) {
  TFileStream in(coded_file, fmOpenRead | fmShareDenyWrite);
  std::unique_ptr<TEncCoder> decoder = CreateTextDecoder(encoding);
  decoder->SetCompleted(false);
  decoder->Reset();
  decoder->SetBufferSize(static_cast<int>(kReadBlock));
  std::string block(static_cast<size_t>(kReadBlock), '\0');
  for (;;) {
    const int64_t n = in.Read(block.data(), kReadBlock);
    if (n <= 0) break;
    // Line by line, so that the data after the header are never decoded.
    std::string_view rest(block.data(), static_cast<size_t>(n));
    while (!rest.empty()) {
      const size_t end = rest.find('\n');
      const size_t take = end == std::string_view::npos ? rest.size() : end + 1;
      decoder->ProcessString(rest.substr(0, take));
      rest.remove_prefix(take);
      for (std::string item = decoder->TakeNotification(); !item.empty();
           item = decoder->TakeNotification()) {
        if (std::stoi(CutAtDelimiter(item, ";", true)) == kItemFileName) return item;
      }
      decoder->TakeCodedData();
    }
  }
  return {};
}

bool TTextCodingAdapter::Run(TArkDir& engine, OperationType operation) {
  switch (operation) {
    case _List: return List(engine);
    case _Extract: return Extract(engine);
    case _Add:
      if (encoding_ == TextEncoding::kUU) return Encode(engine);
      break;
    default:
      break;
  }
  engine.Message(EncodingName(encoding_) + " files can only be listed and extracted" +
                 (encoding_ == TextEncoding::kUU ? ", and files UU-encoded." : "."));
  return false;
}

bool TTextCodingAdapter::List(TArkDir& engine) {
  StartListing(engine);
  bool ok = true;
  for (int a = engine.RangeStart; a <= engine.RangeEnd && !engine.Stop(); ++a) {
    const std::string file = engine.Archives[a].Name;
    // An empty file is a new coded file: it holds nothing yet, and an add
    // encodes into it.
    if (FileExists(file) && FileSize(file) == 0) continue;
    std::string name;
    try {
      name = FindCodedFileName(file, encoding_);
      if (name.empty()) {
        engine.Message(ExtractFileName(file) + ": no header line names the coded file.");
        ok = false;
      }
    } catch (const Exception& e) {
      engine.Message(ExtractFileName(file) + ": " + e.Message());
      ok = false;
    }
    // One member per coded file, even when it names none, so the list stays
    // in step with the archive list.
    MemberFacts facts;
    // What extraction writes: the header's name without any folder.
    facts.StoredName = MemberFileName(name);
    facts.Size = std::max<int64_t>(FileSize(file), 0);
    facts.PackedSize = facts.Size;
    ContentType member = FillMember(engine, facts, file);
    member.Ratio = 100;
    engine.Contents.push_back(std::move(member));
  }
  EndListing(engine);
  return ok;
}

bool TTextCodingAdapter::Extract(TArkDir& engine) {
  bool ok = true;
  for (int a = engine.RangeStart; a <= engine.RangeEnd && !engine.Stop(); ++a) {
    const std::string file = engine.Archives[a].Name;
    if (!HasSelectedIn(engine, file)) continue;
    try {
      // The header is read again: the file may have changed since the list.
      ContentType member;
      member.Name = MemberFileName(FindCodedFileName(file, encoding_));
      member.Archive = file;
      if (member.Name.empty()) {
        engine.Message(ExtractFileName(file) +
                       ": no header line names the coded file; it was not extracted.");
        ok = false;
        continue;
      }
      bool failed = false;
      const std::string target = PrepareExtractTarget(engine, member, failed);
      if (failed) ok = false;
      if (target.empty()) continue;
      const DecodedTextFile decoded =
          DecodeTextFile(file, ExtractFilePath(target), encoding_);
      for (const std::string& message : decoded.messages) {
        engine.Message(ExtractFileName(file) + ":" + message);
        ok = false;
      }
    } catch (const Exception& e) {
      engine.Message(ExtractFileName(file) + ": " + e.Message());
      ok = false;
    }
  }
  return ok;
}

bool TTextCodingAdapter::Encode(TArkDir& engine) {
  if (engine.AddOptions.AddFiles.Count() == 0) {
    engine.Message("No file to encode.");
    return false;
  }
  int index = engine.AddOptions.ArchiveIndex;
  if (index < 0 || index >= engine.ArchiveCount) index = 0;
  const std::string source = engine.AddOptions.AddFiles[0];
  const std::string target = engine.Archives[index].Name;
  // A UU file holds one file, and lists and extracts only that one: a second
  // file is refused by name, never written where it could not be read back, and
  // a file that already holds something is left as it was.
  if (FileExists(target) && FileSize(target) != 0) {
    engine.Message(target + " already holds a coded file; a UU file holds one file, so " +
                   source + " is not added.");
    return false;
  }
  for (int i = 1; i < engine.AddOptions.AddFiles.Count(); ++i)
    engine.Message("A UU file holds one file: " + engine.AddOptions.AddFiles[i] +
                   " is not added to " + target + ".");
  const bool whole = engine.AddOptions.AddFiles.Count() == 1;
  if (!FileExists(source)) {
    engine.Message(Format("Warning, %s not found", {ExtractFileName(source)}));
    return false;
  }
  if (ExpandFileName(source) == ExpandFileName(target)) {
    engine.Message("A file cannot be encoded into itself.");
    return false;
  }
  // Written beside the target under a new name of its own and put in its
  // place only when complete, so a failure leaves an existing file as it was
  // and no other file is touched.
  std::string part;
  try {
    const std::string folder = ExtractFileDir(target);
    part = CreateTempFileName("." + ExtractFileName(target) + ".",
                              folder.empty() ? std::string(".") : folder);
  } catch (const Exception& e) {
    engine.Message("Cannot write " + target + ": " + e.Message());
    return false;
  }
  try {
    {
      TFileStream in(source, fmOpenRead | fmShareDenyWrite);
      TFileStream out(part, fmCreate);
      TEncUUEncoder encoder;
      encoder.SetCompleted(false);
      encoder.Reset();
      encoder.WriteTable = true;
      encoder.SetFileName(ExtractFileName(source));
      encoder.SetBufferSize(kUULineBytes);
      std::string block(static_cast<size_t>(kReadBlock), '\0');
      for (;;) {
        const int64_t n = in.Read(block.data(), kReadBlock);
        if (n <= 0) break;
        out.WriteBytes(ItemText(encoder.ProcessString(std::string_view(block.data(),
                                                                       static_cast<size_t>(n)))));
      }
      const std::string rest = ItemText(encoder.FinishInput());
      if (!rest.empty()) out.WriteBytes(rest);
    }
    // The temporary name is private; the coded file is readable as any other,
    // or keeps the permissions of the file it replaces.
    std::error_code error;
    std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                  std::filesystem::perms::owner_write |
                                  std::filesystem::perms::group_read |
                                  std::filesystem::perms::others_read;
    if (FileExists(target)) mode = std::filesystem::status(target, error).permissions();
    std::filesystem::permissions(part, mode, std::filesystem::perm_options::replace, error);
    error.clear();
    std::filesystem::rename(part, target, error);
    if (error) {
      DeleteFile(part);
      engine.Message("Cannot write " + target + ": " + error.message());
      return false;
    }
  } catch (const Exception& e) {
    DeleteFile(part);
    engine.Message(e.Message());
    return false;
  }
  return whole;
}

namespace {
const AdapterRegistration kUURegistration("uu-coding", {_Uue}, [](TArkDir&) {
  return std::make_unique<TTextCodingAdapter>(TextEncoding::kUU);
});
const AdapterRegistration kXXRegistration("xx-coding", {_Xxe}, [](TArkDir&) {
  return std::make_unique<TTextCodingAdapter>(TextEncoding::kXX);
});
const AdapterRegistration kBase64Registration("base64-coding", {_B64}, [](TArkDir&) {
  return std::make_unique<TTextCodingAdapter>(TextEncoding::kBase64);
});
}  // namespace

}  // namespace quarno
