/*
 * Keeps an archive as lines of name=content and runs the engine's operations on such files. Run
 * takes its input from the engine's archive range, contents and options, and goes through
 * ReadTextArchive and WriteTextArchive to the disk. A listing fills engine.Contents, and
 * extraction works from the selected entries there. The value returned is the one fixed at
 * construction, whatever the operation did.
 */
#include "tests/engine/command_line/text_archive.hpp"

#include <fstream>
#include <sstream>

#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "tests/support/test_files.hpp"

namespace quarno::testing {

// A name must hold no '=' and neither part a newline, or the member reads back differently.
void WriteTextArchive(const std::string& path, const Members& members) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const auto& [name, content] : members) out << name << "=" << content << "\n";
}

Members ReadTextArchive(const std::string& path) {
  Members members;
  std::istringstream in(ReadFile(path));
  std::string line;
  while (std::getline(in, line)) {
    // The first '=' splits the line, so "a=b=c" gives name "a" and content "b=c"; a line without
    // one is skipped.
    const size_t eq = line.find('=');
    if (eq != std::string::npos) members.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return members;
}

std::vector<TextArchiveCall>& TextArchiveCalls() {
  // Shared by all adapters and kept until the process ends, so calls pile up unless a caller
  // clears the list.
  static std::vector<TextArchiveCall> calls;
  return calls;
}

bool TextArchiveAdapter::Run(TArkDir& engine, OperationType operation) {
  TextArchiveCall call{operation, {}};
  for (int i = engine.RangeStart; i <= engine.RangeEnd; ++i) {
    call.archives.push_back(engine.Archives[i].Name);
  }
  TextArchiveCalls().push_back(call);
  switch (operation) {
    case _List:
      engine.Contents.clear();
      for (int i = engine.RangeStart; i <= engine.RangeEnd; ++i) {
        for (const auto& [full, content] : ReadTextArchive(engine.Archives[i].Name)) {
          ContentType member;
          member.Name = MemberExtractName(full);
          member.Path = MemberExtractPath(full);
          member.Archive = engine.Archives[i].Name;
          member.Size = static_cast<std::int64_t>(content.size());
          engine.Contents.push_back(member);
        }
      }
      engine.ContentCount = static_cast<int>(engine.Contents.size());
      // ContentCount stays 0 here: the blank element is no member, and loops must go by the count.
      if (engine.Contents.empty()) engine.Contents.resize(1);
      break;
    case _Extract:
      for (int k = 0; k < engine.ContentCount; ++k) {
        const ContentType& member = engine.Contents[k];
        if (!member.Selected) continue;
        const std::string target =
            TArkDir::MemberTargetPath(engine.ExtractTo(), member, engine.ExtractUsepath());
        ForceDirectories(ExtractFilePath(target));
        for (const auto& [full, content] : ReadTextArchive(member.Archive)) {
          if (full == member.FullName()) {
            std::ofstream(target, std::ios::binary | std::ios::trunc) << content;
          }
        }
      }
      break;
    case _Add: {
      const std::string archive = engine.Archives[engine.AddOptions.ArchiveIndex].Name;
      // Old members stay in front and new ones are appended without a check for equal names.
      Members members = FileExists(archive) ? ReadTextArchive(archive) : Members{};
      for (int i = 0; i < engine.AddOptions.AddFiles.Count(); ++i) {
        const std::string entry = engine.AddOptions.AddFiles[i];
        const std::string base = ExtractFilePath(entry);
        auto found = engine.FindFiles(entry, engine.AddSubDir());
        for (int j = 0; j < found->Count(); ++j) {
          const std::string file = (*found)[j];
          // Cutting off base leaves the path below the entry's folder: with base "/w/src/",
          // "/w/src/d/f" becomes "d/f".
          members.emplace_back(NativePathToMember(file.substr(base.size())), ReadFile(file));
        }
      }
      WriteTextArchive(archive, members);
      break;
    }
    case _Sfx: {
      const std::string archive = engine.Archives[engine.RangeStart].Name;
      std::ofstream(ChangeFileExt(archive, ".exe"), std::ios::binary) << "STUB" << ReadFile(archive);
      break;
    }
    default:
      break;
  }
  return result_;
}

// The factory captures result by value, so it stays valid after the constructor returns.
ScopedTextArchive::ScopedTextArchive(std::initializer_list<SupportType> types, bool result,
                                     const std::string& name)
    : registration_(name, types,
                    [result](TArkDir&) { return std::make_unique<TextArchiveAdapter>(result); }) {}

}  // namespace quarno::testing
