/*
 * Keeps fake archives as text files and carries out the engine's operations on them. A listing
 * loads the files into engine.Contents; extracting and deleting then act on the Selected flags
 * there, so they need a listing first. Adding and deleting read all members, change the list and
 * rewrite the whole file. Each run is also logged in one list shared by all adapters.
 */
#include "tests/engine/fake_archive.hpp"

#include <sstream>

#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"

namespace quarno::testing {

void WriteFakeArchive(const std::string& path,
                      const std::vector<std::pair<std::string, std::string>>& members) {
  WriteFile(path, FakeArchiveText(members));
}

// Members {"a.txt", "x\ny"} become the line "a.txt=x\x01y". Names are written as they are, so they
// must hold no "=" or line feed, and contents must not use \x01 themselves, since reading turns it
// into a line feed.
std::string FakeArchiveText(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string text;
  // Contents may hold whole fake archives: their line feeds are escaped.
  for (const auto& [name, content] : members) {
    std::string escaped = content;
    for (char& c : escaped) {
      if (c == '\n') c = '\x01';
    }
    text += name + "=" + escaped + "\n";
  }
  return text;
}

std::vector<std::pair<std::string, std::string>> ReadFakeArchive(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> members;
  std::istringstream in(ReadFile(path));
  std::string line;
  while (std::getline(in, line)) {
    // Only the first "=" splits the line, so contents may hold more of them. Lines without one are
    // skipped.
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string content = line.substr(eq + 1);
    for (char& c : content) {
      if (c == '\x01') c = '\n';
    }
    members.emplace_back(line.substr(0, eq), content);
  }
  return members;
}

std::vector<FakeCall>& FakeCalls() {
  // The log lives as long as the process and is not emptied here, so calls from earlier tests
  // remain until a caller clears it.
  static std::vector<FakeCall> calls;
  return calls;
}

// The call is logged before any work, so failing runs show up too. A false result_ changes the
// work only for _Sfx; the other operations do theirs and then report failure.
bool FakeArchiveAdapter::Run(TArkDir& engine, OperationType operation) {
  FakeCalls().push_back({name_, operation, engine.RangeStart, engine.RangeEnd});
  bool ok = result_;
  switch (operation) {
    case _List: {
      engine.ContentCount = 0;
      engine.Contents.clear();
      engine.FolderList.Clear();
      for (int i = engine.RangeStart; i <= engine.RangeEnd; ++i) {
        const std::string archive = engine.Archives[i].Name;
        // A missing archive makes the run fail, but the rest of the range is still listed.
        if (!FileExists(archive)) {
          engine.Message("Cannot open " + archive);
          ok = false;
          continue;
        }
        for (const auto& [full, content] : ReadFakeArchive(archive)) {
          ContentType member;
          member.Name = MemberExtractName(full);
          member.Path = MemberExtractPath(full);
          member.Archive = archive;
          member.Size = static_cast<std::int64_t>(content.size());
          member.PackedSize = member.Size;
          member.CRC = "00000000";
          member.IconIndex = engine.GetIconIndex(member.Name);
          member.TypeName = engine.TypeNames[member.IconIndex];
          if (!member.Path.empty()) engine.FolderList.Add(member.Path);
          engine.Contents.push_back(member);
        }
      }
      engine.ContentCount = static_cast<int>(engine.Contents.size());
      // The blank element stands in for an empty list; loops must stop at ContentCount, which is 0
      // then.
      if (engine.Contents.empty()) engine.Contents.resize(1);
      break;
    }
    case _Extract:
      for (int k = 0; k < engine.ContentCount; ++k) {
        const ContentType& member = engine.Contents[k];
        // The list may hold members of archives outside the range, so each member's own archive is
        // checked against it.
        bool in_range = false;
        for (int i = engine.RangeStart; i <= engine.RangeEnd; ++i) {
          in_range = in_range || engine.Archives[i].Name == member.Archive;
        }
        if (!member.Selected || !in_range) continue;
        const std::string target =
            TArkDir::MemberTargetPath(engine.ExtractTo(), member, engine.ExtractUsepath());
        ForceDirectories(ExtractFilePath(target));
        // Declining to overwrite skips this member only.
        if (FileExists(target) && !engine.OverwriteQuery(target)) continue;
        for (const auto& [full, content] : ReadFakeArchive(member.Archive)) {
          if (full == member.FullName()) WriteFile(target, content);
        }
      }
      break;
    case _Delete:
      for (int i = engine.RangeStart; i <= engine.RangeEnd; ++i) {
        const std::string archive = engine.Archives[i].Name;
        auto members = ReadFakeArchive(archive);
        std::vector<std::pair<std::string, std::string>> kept;
        for (const auto& entry : members) {
          int index = engine.FindMemberIndex(archive, entry.first);
          // A member absent from the engine's list is kept; only listed and selected ones are
          // dropped.
          if (index < 0 || !engine.Contents[index].Selected) kept.push_back(entry);
        }
        WriteFakeArchive(archive, kept);
      }
      break;
    case _Add: {
      // The target comes from AddOptions, not from the range, and need not exist yet.
      const std::string archive = engine.Archives[engine.AddOptions.ArchiveIndex].Name;
      auto members = FileExists(archive) ? ReadFakeArchive(archive)
                                         : std::vector<std::pair<std::string, std::string>>{};
      for (int i = 0; i < engine.AddOptions.AddFiles.Count(); ++i) {
        const std::string file = engine.AddOptions.AddFiles[i];
        // Only the file name is stored, so "/d/a.txt" becomes "a.txt". An existing member of that
        // name stays, giving two entries.
        members.emplace_back(ExtractFileName(file), ReadFile(file));
      }
      WriteFakeArchive(archive, members);
      break;
    }
    case _Sfx: {
      const std::string archive = engine.Archives[engine.RangeStart].Name;
      if (!ok) {
        // A failure half-way: the archive is gone and nothing was made.
        DeleteFile(archive);
        break;
      }
      // The archive must be read before it is deleted: "x.zip" becomes "x.exe", holding STUB and
      // the old text.
      WriteFile(ChangeFileExt(archive, ".exe"), "STUB" + ReadFile(archive));
      DeleteFile(archive);
      break;
    }
    default:
      break;
  }
  return ok;
}

// The factory copies name and result because it may run after the constructor's arguments are
// gone.
ScopedFakeAdapter::ScopedFakeAdapter(const std::string& name,
                                     std::initializer_list<SupportType> types, bool result)
    : registration_(name, types, [name, result](TArkDir&) {
        return std::make_unique<FakeArchiveAdapter>(name, result);
      }) {}

}  // namespace quarno::testing
