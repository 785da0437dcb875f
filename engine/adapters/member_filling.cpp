#include "engine/adapters/member_filling.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/engine_globals.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

std::string MemberStoredName(const std::string& stored_name) {
  std::string name = stored_name;
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

std::string MemberFileName(const std::string& stored_name) {
  const std::string name = MemberStoredName(stored_name);
  const size_t cut = name.rfind('\\');
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string MemberFolder(const std::string& stored_name) {
  const std::string name = MemberStoredName(stored_name);
  const size_t cut = name.rfind('\\');
  return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

int ZipRatio(std::int64_t packed, std::int64_t size) {
  if (size == 0) return 0;
  const double saved = (1.0 - static_cast<double>(packed) / static_cast<double>(size)) * 100.0;
  // A forged entry (packed far above its size) must not overflow the result.
  const double bounded = std::clamp(saved, -1e9, 1e9);
  return static_cast<int>(std::nearbyint(bounded));  // the default mode rounds halves to even
}

int LibraryRatio(std::int64_t packed, std::int64_t size) {
  if (packed == 0 || size == 0) return 0;
  // 64-bit products cannot overflow for the 32-bit sizes the libraries report.
  return static_cast<int>(100 - (packed * 100) / size);
}

std::string CrcText8(std::uint32_t crc) {
  // Every member of a listing has one: written straight into its short string.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, crc >>= 4) text[static_cast<size_t>(i)] = kDigits[crc & 0xF];
  return text;
}

void AddToFolderList(TArkDir& engine, const std::string& folder) {
  if (folder.empty()) return;
  // Members of one folder mostly come one after another: the place of the folder
  // met last is looked at first. It is only taken when the list holds this very
  // folder there, so a list changed since cannot mislead it.
  static thread_local int last = -1;
  TStringList& folders = engine.FolderList;
  if (last >= 0 && last < folders.Count() && folders[last] == folder) return;
  last = folders.IndexOf(folder);
  if (last < 0) last = folders.Add(folder);
}

void FillMemberInto(TArkDir& engine, std::string_view stored, const MemberFacts& facts,
                    const std::string& archive, ContentType& member) {
  // The name cut once at its last separator ('/' or '\'), the folder part with '\'.
  const size_t cut = stored.find_last_of("/\\");
  if (cut == std::string_view::npos) {
    member.Name.assign(stored);
    member.Path = TSharedName();
  } else {
    member.Name.assign(stored.substr(cut + 1));
    // Members of one folder mostly come one after another: they share the copy
    // of its name made last.
    static thread_local TSharedName last_path;
    const std::string_view folder = stored.substr(0, cut + 1);
    const bool same = folder.size() == last_path.size() &&
                      std::equal(folder.begin(), folder.end(), last_path.str().begin(),
                                 [](char a, char b) { return (a == '/' ? '\\' : a) == b; });
    if (!same) {
      std::string path(folder);
      std::replace(path.begin(), path.end(), '/', '\\');
      last_path = std::move(path);
    }
    member.Path = last_path;
  }
  member.IconIndex = engine.GetIconIndex(member.Name);
  // Members of one type share one copy of its name; the copy made last serves
  // while the type list still holds that very text.
  if (member.IconIndex >= 0 && member.IconIndex < engine.TypeNames.Count()) {
    static thread_local TSharedName last_type;
    const std::string& type = engine.TypeNames[member.IconIndex];
    if (last_type != type) last_type = type;
    member.TypeName = last_type;
  }
  member.Size = facts.Size;
  member.PackedSize = facts.PackedSize;
  member.DateTime = facts.DateTime;
  member.CRC = facts.CRC;
  // Every member of a listing shares one copy of its archive's name.
  static thread_local TSharedName last_archive;
  if (last_archive != archive) last_archive = archive;
  member.Archive = last_archive;
  member.Encrypted = facts.Encrypted;
  AddToFolderList(engine, member.Path);
}

ContentType FillMember(TArkDir& engine, const MemberFacts& facts, const std::string& archive) {
  ContentType member;
  FillMemberInto(engine, facts.StoredName, facts, archive, member);
  return member;
}

namespace {

// The lists of an add, one name after another.
using NameAt = std::function<std::string_view(size_t)>;

std::string CommonFolderOf(size_t count, const NameAt& name, char separator) {
  if (count == 0) return {};
  auto folder_of = [separator](std::string_view file) {
    const size_t cut = file.rfind(separator);
    return cut == std::string_view::npos ? std::string_view() : file.substr(0, cut + 1);
  };
  std::string common(folder_of(name(0)));
  for (size_t i = 1; i < count && !common.empty(); ++i) {
    const std::string_view folder = folder_of(name(i));
    size_t n = 0;
    while (n < common.size() && n < folder.size() && common[n] == folder[n]) ++n;
    common.resize(n);
    const size_t cut = common.rfind(separator);
    common.resize(cut == std::string::npos ? 0 : cut + 1);
  }
  return common;
}

std::string AddNamesBaseOf(const AddOptionsType& options, size_t count, const NameAt& name) {
  if (!options.AddBaseDir.empty()) {
    const std::string base = IncludeTrailingPathDelimiter(ExpandFileName(options.AddBaseDir));
    bool holds_all = true;
    for (size_t i = 0; i < count && holds_all; ++i) holds_all = name(i).size() > base.size() && name(i).starts_with(base);
    if (holds_all) return base;
  }
  return CommonFolderOf(count, name, '/');
}

}  // namespace

std::string CommonFolder(const TStrings& files, char separator) {
  return CommonFolderOf(
      size_t(files.Count()), [&files](size_t i) -> std::string_view { return files[int(i)]; },
      separator);
}

std::string RelativeToFolder(const std::string& file, const std::string& folder) {
  if (folder.empty() || file.compare(0, folder.size(), folder) != 0) return file;
  return file.substr(folder.size());
}

std::string AddNamesBase(const AddOptionsType& options, const TStrings& files) {
  return AddNamesBaseOf(options, size_t(files.Count()),
                        [&files](size_t i) -> std::string_view { return files[int(i)]; });
}

std::string AddNamesBase(const AddOptionsType& options, const PackedNames& files) {
  return AddNamesBaseOf(options, files.Count(), [&files](size_t i) { return files[i]; });
}

void ResetProgressCounter() {
  Engine().byte_total = 0;
  Engine().byte_goal = 0;
}

void SetProgressGoal(std::int64_t bytes) { Engine().byte_goal = bytes > 0 ? bytes : 0; }

std::int64_t AddToProgressCounter(std::int64_t bytes) {
  Engine().byte_total += bytes;
  return Engine().byte_total;
}

std::int64_t ProgressCounter() { return Engine().byte_total; }

}  // namespace quarno
