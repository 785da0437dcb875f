#include "engine/adapters/ext_adapter.hpp"

#include <algorithm>
#include <functional>
#include <memory>

#include "engine/adapters/member_filling.hpp"
#include "engine/adapters/package_readers.hpp"
#include "engine/ark_dir.hpp"
#include "engine/ark_ext.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

std::string ExternalMemberName(const std::string& path, const std::string& name) {
  return TArkDir::ReplaceChar(path + name, '\\', '/');
}

namespace {

// Hands each selected member of the archive to `run` (one archiver run each)
// until the user stops; false when any run failed.
bool RunForSelected(TArkDir& engine, const std::string& archive,
                    const std::function<bool(const ContentType& member)>& run) {
  bool ok = true;
  for (int i = 0; i < engine.ContentCount && i < static_cast<int>(engine.Contents.size()) &&
                  !engine.Stop();
       ++i) {
    const ContentType& member = engine.Contents[static_cast<size_t>(i)];
    if (!SelectedIn(member, archive)) continue;
    if (!run(member)) ok = false;
  }
  return ok;
}

}  // namespace

bool TExtAdapter::Run(TArkDir& engine, OperationType operation) {
  if (engine.ArchiveCount == 0) return false;
  int index = engine.RangeStart;
  // Adding goes to the add target, which is what the dispatcher asked the
  // definitions about.
  if (operation == _Add && engine.AddOptions.ArchiveIndex >= 0 &&
      engine.AddOptions.ArchiveIndex < engine.ArchiveCount) {
    index = engine.AddOptions.ArchiveIndex;
  }
  if (index < 0 || index >= engine.ArchiveCount) index = 0;
  const std::string archive = engine.Archives[index].Name;
  TArkExt& ext = engine.ArkExt();
  ext.ExtractToPath.clear();
  ext.ExtractFiles.clear();
  ext.AddFileName.clear();
  ext.DeleteFiles.clear();

  switch (operation) {
    case _List: return List(engine, ext, archive);
    case _Extract: return Extract(engine, ext, archive);
    case _Add: return Add(engine, ext, archive);
    case _Delete: return Delete(engine, ext, archive);
    case _Test:
    case _Sfx: return RunOnce(engine, ext, archive, operation);
    default:
      engine.Message("Function not avaliable");
      return false;
  }
}

bool TExtAdapter::RunOnce(TArkDir& engine, TArkExt& ext, const std::string& archive,
                          OperationType operation) {
  const bool ok = ext.Process(archive, operation);
  for (int i = 0; i < ext.Output.Count(); ++i) engine.Message(ext.Output[i]);
  return ok;
}

bool TExtAdapter::List(TArkDir& engine, TArkExt& ext, const std::string& archive) {
  const bool ok = ext.Process(archive, _List);
  // The folder list is rebuilt with the members: folders of an archive listed
  // before must not stay in the tree.
  StartListing(engine);
  const TDateTime listed_at = Now();
  const int count = std::min<int>(ext.ListCount, static_cast<int>(ext.ListEntries.size()));
  for (int i = 0; i < count; ++i) {
    const TExtListEntry& entry = ext.ListEntries[static_cast<size_t>(i)];
    // A folder line ("sub/"): a folder of the tree, not a member, as the
    // folder entries of the built-in kinds; a member of it would have no name.
    if (entry.Name.back() == '/' || entry.Name.back() == '\\') {
      AddToFolderList(engine, MemberStoredName(entry.Name));
      continue;
    }
    MemberFacts facts;
    facts.StoredName = MemberStoredName(entry.Name);
    facts.Size = entry.Size;
    facts.PackedSize = entry.PackedSize;
    // Archivers' listings are not read for dates or checksums.
    facts.DateTime = listed_at;
    facts.CRC = "000000";
    ContentType member = FillMember(engine, facts, archive);
    member.Ratio = entry.Ratio;
    engine.Contents.push_back(std::move(member));
  }
  EndListing(engine);
  for (int i = 0; i < ext.Output.Count(); ++i) engine.Message(ext.Output[i]);
  return ok;
}

bool TExtAdapter::Extract(TArkDir& engine, TArkExt& ext, const std::string& archive) {
  int members = 0;
  int selected = 0;
  for (int i = 0; i < engine.ContentCount && i < static_cast<int>(engine.Contents.size()); ++i) {
    const ContentType& member = engine.Contents[static_cast<size_t>(i)];
    if (member.Archive != archive) continue;
    ++members;
    if (member.Selected) ++selected;
  }
  if (selected == 0) return true;
  ext.ExtractToPath = engine.ExtractTo();
  if (selected == members && engine.FullContents.SharesShown()) {
    // Every member (of the whole list, not of one folder): one run of the
    // archiver.
    ext.ExtractFiles = "*.*";
    return RunOnce(engine, ext, archive, _Extract);
  }
  return RunForSelected(engine, archive, [&](const ContentType& member) {
    ext.ExtractToPath = engine.ExtractTo();
    ext.ExtractFiles = ExternalMemberName(member.Path, member.Name);
    return RunOnce(engine, ext, archive, _Extract);
  });
}

bool TExtAdapter::Add(TArkDir& engine, TArkExt& ext, const std::string& archive) {
  // A copy: the dispatcher empties AddFiles afterwards, and a run must not see
  // the list change under it.
  const TStringList files = engine.AddFiles();
  bool ok = true;
  for (int i = 0; i < files.Count() && !engine.Stop(); ++i) {
    ext.AddFileName = files[i];
    if (!RunOnce(engine, ext, archive, _Add)) ok = false;
  }
  return ok;
}

// Each selected member is named to the archiver: a delete without a name
// would leave the archiver to decide what goes.
bool TExtAdapter::Delete(TArkDir& engine, TArkExt& ext, const std::string& archive) {
  return RunForSelected(engine, archive, [&](const ContentType& member) {
    ext.DeleteFiles = ExternalMemberName(member.Path, member.Name);
    return RunOnce(engine, ext, archive, _Delete);
  });
}

namespace {
const AdapterRegistration kRegistration("external-archiver", {_Ext}, [](TArkDir&) {
  return std::make_unique<TExtAdapter>();
});
}  // namespace

}  // namespace quarno
