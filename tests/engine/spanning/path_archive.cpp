/*
 * Serves chosen archive types with simple fake archives whose member names keep their folders, so
 * engine operations can be tested without the real libraries. A scope object puts the adapter and
 * a renamer in place for its types and brings earlier adapters back at its end. Listing fills the
 * engine's member list; extracting and deleting then go by the marks in that list, so they need a
 * listing first. Adds and deletes are also noted in one log shared by the whole process, which
 * each new scope object resets.
 */
#include "tests/engine/spanning/path_archive.hpp"

#include <algorithm>

#include "engine/name_truncation.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"
#include "tests/engine/fake_archive.hpp"

namespace quarno::testing {

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// The name a file gets in the archive. With paths on and the base "/t/x/", "/t/x/docs/a.txt"
// becomes "docs\a.txt"; a file that does not start with the base keeps its whole path without the
// leading slash. With paths off only the file name is left.
std::string StoredName(const TArkDir& engine, const std::string& file) {
  const std::string& base = engine.AddBaseDir();
  if (engine.AddUsePath()) {
    std::string relative = file;
    if (!base.empty() && file.compare(0, base.size(), base) == 0) {
      relative = file.substr(base.size());
    }
    while (!relative.empty() && relative[0] == '/') relative.erase(0, 1);
    return SlashesToBackslashes(relative);
  }
  return ExtractFileName(file);
}

class PathArchiveAdapter : public TArchiveAdapter {
 public:
  bool Run(TArkDir& engine, OperationType operation) override {
    switch (operation) {
      case _List:
        return List(engine);
      case _Extract:
        return Extract(engine);
      case _Add:
        return Add(engine);
      case _Delete:
        return Delete(engine);
      default:
        return false;
    }
  }

 private:
  static bool List(TArkDir& engine) {
    engine.Contents.clear();
    engine.FolderList.Clear();
    bool ok = true;
    for (int i = engine.RangeStart; i <= engine.RangeEnd; ++i) {
      const std::string archive = engine.Archives[i].Name;
      if (!FileExists(archive)) {
        // A missing archive makes the result false, but the others in the range are still listed.
        ok = false;
        continue;
      }
      TDateTime date = 0;
      TryFileDateToDateTime(static_cast<std::uint32_t>(FileAge(archive)), date);
      for (const auto& [full, content] : ReadFakeArchive(archive)) {
        ContentType member;
        member.Name = MemberExtractName(full);
        member.Path = MemberExtractPath(full);
        member.Archive = archive;
        member.Size = static_cast<std::int64_t>(content.size());
        member.DateTime = date;
        if (!member.Path.empty()) engine.FolderList.Add(member.Path);
        engine.Contents.push_back(member);
      }
    }
    engine.ContentCount = static_cast<int>(engine.Contents.size());
    // An empty listing still leaves one blank element, while ContentCount, taken just before,
    // stays 0. Loops over members must therefore go by ContentCount and not by the size of
    // Contents.
    if (engine.Contents.empty()) engine.Contents.resize(1);
    return ok;
  }

  static bool Extract(TArkDir& engine) {
    for (int k = 0; k < engine.ContentCount; ++k) {
      const ContentType& member = engine.Contents[k];
      if (!member.Selected) continue;
      const std::string target =
          TArkDir::MemberTargetPath(engine.ExtractTo(), member, engine.ExtractUsepath());
      ForceDirectories(ExtractFilePath(target));
      // A refused overwrite skips this member only; the rest are still extracted and the result
      // stays true.
      if (FileExists(target) && !engine.OverwriteQuery(target)) continue;
      for (const auto& [full, content] : ReadFakeArchive(member.Archive)) {
        if (full == member.FullName()) WriteFile(target, content);
      }
    }
    return true;
  }

  static bool Add(TArkDir& engine) {
    const std::string archive = engine.Archives[engine.AddOptions.ArchiveIndex].Name;
    Members members = FileExists(archive) ? ReadFakeArchive(archive) : Members{};
    PathArchiveLog& log = PathLog();
    ++log.adds;
    log.last_password = engine.AddPassword();
    log.last_encrypted = engine.AddUseEncrypt();
    log.last_convert_flag = engine.AddOptions.Convert;
    log.last_add_files.clear();
    for (int i = 0; i < engine.AddFiles().Count(); ++i) {
      auto found = engine.FindFiles(engine.AddFiles()[i], engine.AddSubDir());
      for (int j = 0; j < found->Count(); ++j) {
        const std::string file = (*found)[j];
        log.last_add_files.push_back(file);
        const std::string name = StoredName(engine, file);
        // Names are matched without regard to case. A match gets the new bytes but keeps its place
        // and its old spelling.
        auto same = std::find_if(members.begin(), members.end(),
                                 [&](const auto& m) { return SameText(m.first, name); });
        if (same != members.end()) {
          same->second = ReadFile(file);
        } else {
          members.emplace_back(name, ReadFile(file));
        }
      }
    }
    WriteFakeArchive(archive, members);
    return true;
  }

  static bool Delete(TArkDir& engine) {
    ++PathLog().deletes;
    for (int i = engine.RangeStart; i <= engine.RangeEnd; ++i) {
      const std::string archive = engine.Archives[i].Name;
      Members kept;
      for (const auto& entry : ReadFakeArchive(archive)) {
        // The mark is looked up by name in the last listing, so an entry that was not listed is
        // kept.
        const int index = engine.FindMemberIndex(archive, entry.first);
        if (index < 0 || !engine.Contents[index].Selected) kept.push_back(entry);
      }
      WriteFakeArchive(archive, kept);
    }
    return true;
  }
};

bool RenameInPathArchive(TArkDir& engine, int archive_index, const std::string& old_name,
                         const std::string& new_name) {
  const std::string archive = engine.Archives[archive_index].Name;
  Members members = ReadFakeArchive(archive);
  bool renamed = false;
  // Checked before anything changes, so a rename onto a taken name leaves the archive as it was.
  // Case is ignored, so a change of case alone is refused too.
  for (auto& member : members) {
    if (SameText(member.first, new_name)) return false;
  }
  for (auto& member : members) {
    if (SameText(member.first, old_name)) {
      member.first = new_name;
      renamed = true;
    }
  }
  if (renamed) WriteFakeArchive(archive, members);
  return renamed;
}

}  // namespace

PathArchiveLog& PathLog() {
  static PathArchiveLog log;
  return log;
}

ScopedPathArchive::ScopedPathArchive(std::initializer_list<SupportType> types) : types_(types) {
  PathLog() = PathArchiveLog{};
  for (SupportType type : types_) {
    // Must come before the registration below, which would otherwise be what is found. An entry is
    // stored even when it is null, so previous_ stays in step with types_.
    previous_.push_back(FindAdapter(type));
    RegisterAdapter("path-archive-" + SupportTypeName(type), {type}, [](TArkDir&) {
      return std::make_unique<PathArchiveAdapter>();
    });
    RegisterMemberRenamer(type, RenameInPathArchive);
  }
}

ScopedPathArchive::~ScopedPathArchive() {
  for (size_t i = 0; i < types_.size(); ++i) {
    UnregisterAdapter("path-archive-" + SupportTypeName(types_[i]));
    RegisterMemberRenamer(types_[i], nullptr);
    if (previous_[i]) {
      const auto previous = previous_[i];
      RegisterAdapter(previous->Name, {types_[i]}, previous->Create);
    }
  }
}

std::vector<std::string> PathArchiveMembers(const std::string& archive) {
  std::vector<std::string> texts;
  for (const auto& [name, content] : ReadFakeArchive(archive)) texts.push_back(name + "=" + content);
  // Sorted by byte value, so tests need not know the archive's order; capitals come before small
  // letters.
  std::sort(texts.begin(), texts.end());
  return texts;
}

}  // namespace quarno::testing
