// TArkDir: files of one job that would take one name (members of two archives of
// one extraction, or once their folders are left out any two members, or two
// files of one add without paths). The second is never written over the first:
// it is held back and named with the first, and the operation does not end as a
// success.
#include <functional>
#include <memory>
#include <set>

#include "engine/ark_dir.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

// Whether the archive is a tarball, whose later copy of a path is that path's
// update.
bool IsTarball(const TArkDir& engine, const std::string& archive) {
  for (int a = 0; a < engine.ArchiveCount; ++a) {
    if (engine.Archives[a].Name == archive) {
      return engine.Archives[a].Type == _Tar || engine.Archives[a].Type == _Tgz;
    }
  }
  return false;
}

}  // namespace

bool TArkDir::HoldBackSameNames(std::map<std::string, JobTarget>& taken) {
  // Only the archives of the range are extracted.
  std::set<std::string> in_range;
  for (int a = RangeStart; a <= RangeEnd; ++a) in_range.insert(Archives[a].Name);
  const bool folders = ExtractUsepath();
  bool all = true;
  for (int k = 0; k < ContentCount && k < static_cast<int>(Contents.size()); ++k) {
    ContentType& member = Contents[k];
    if (!member.Selected || member.Name.empty() || !in_range.count(member.Archive)) continue;
    std::string target;
    try {
      target = MemberTargetPath(ExtractTo(), member, folders);
    } catch (const Exception&) {
      continue;  // the back-end refuses it by name
    }
    const std::string archive = member.Archive.str();
    const std::string who = member.ShownName() + " in " + archive;
    const auto [first, fresh] = taken.try_emplace(target, JobTarget{archive, who});
    if (fresh) continue;
    // Within one archive, with folders, only one name gives one place: of one
    // name twice the back-end refuses the second (or takes a tarball's later
    // copy as its update), which a selection by name cannot tell apart. So it
    // does for a tarball's one name twice without folders.
    if (first->second.archive == archive &&
        (folders || (IsTarball(*this, archive) && first->second.who == who))) {
      continue;
    }
    member.Selected = false;
    Message(who + " is not extracted: " + (folders ? "" : "without its folders ") +
            "it would replace " + target + ", extracted from " + first->second.who +
            " by this job");
    all = false;
  }
  return all;
}

std::function<bool(const std::string&)> TArkDir::SameNameKeeper(bool case_apart) const {
  int target = AddOptions.ArchiveIndex;
  if (target < 0 || target >= ArchiveCount) target = RangeStart;
  const std::string archive = target >= 0 && target < ArchiveCount ? Archives[target].Name : "";
  auto taken = std::make_shared<std::map<std::string, std::string>>();
  return [this, case_apart, archive, taken](const std::string& file) {
    const std::string name = ExtractFileName(file);
    const auto [first, fresh] = taken->try_emplace(case_apart ? name : UpperCase(name), file);
    // A file named twice is no second file.
    if (fresh || first->second == file) return true;
    Message(file + " is not added: without its folders it would replace " + name + " in " +
            archive + ", added from " + first->second + " by this job");
    ++files_left_out_;
    return false;
  };
}

void TArkDir::LeaveOutSameNames(TStringList& files, bool case_apart) const {
  if (AddUsePath()) return;
  const auto keep = SameNameKeeper(case_apart);
  for (int i = 0; i < files.Count();) {
    if (keep(files[i]))
      ++i;
    else
      files.Delete(i);
  }
}

void TArkDir::LeaveOutSameNames(PackedNames& files, bool case_apart) const {
  if (AddUsePath()) return;
  const auto keep = SameNameKeeper(case_apart);
  files.KeepOnly([&keep](std::string_view file) { return keep(std::string(file)); });
}

}  // namespace quarno
