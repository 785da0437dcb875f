/*
 * Shortens member names to 8.3 form and applies the new names to archives. Names are taken apart
 * at '\' and at the last dot, cut, and joined again; T83NameMaker adds a memory of the names
 * taken, so that two long names do not end up as the same short one. TruncateFileNames lists the
 * archive in an engine of its own, reserves all existing names, plans the renames and then carries
 * them out. Where the type has a registered renamer the members are renamed in place; otherwise
 * each is extracted, added under the new name and deleted under the old one. The renamers sit in
 * one process-wide map guarded by a mutex.
 */
#include "engine/name_truncation.hpp"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/ark_dir.hpp"
#include "engine/conversion.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/safe_path.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

struct SplitName {
  std::string folder;  // with trailing '\', or ""
  std::string base;
  std::string ext;     // without the dot
  bool has_dot = false;
};

// The folder ends at the last '\' and the extension starts at the last dot after it:
// "a.b\c.tar.gz" gives folder "a.b\", base "c.tar" and extension "gz". A name such as ".profile"
// has an empty base and the extension "profile".
SplitName Split(const std::string& name) {
  SplitName parts;
  const std::string trimmed = Trim(name);
  const size_t slash = trimmed.rfind('\\');
  parts.folder = slash == std::string::npos ? "" : trimmed.substr(0, slash + 1);
  parts.base = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  const size_t dot = parts.base.rfind('.');
  if (dot != std::string::npos) {
    parts.ext = parts.base.substr(dot + 1);
    parts.base.erase(dot);
    parts.has_dot = true;
  }
  return parts;
}

// The dot is written only in front of a non-empty extension, so "readme." comes back as "readme".
std::string Join(const SplitName& parts) {
  std::string result = parts.folder + parts.base;
  if (!parts.ext.empty()) result += "." + parts.ext;
  if (!result.empty() && result[0] == '\\') result.erase(0, 1);
  return result;
}

// The tail counts towards the eight characters: "LongFileName" becomes "LongFi~1" with counter 1
// and "LongF~12" with counter 12. A base shorter than the room left is kept whole.
std::string Tailed(const std::string& base, int counter) {
  const std::string tail = "~" + IntToStr(counter);
  const int keep = 8 - static_cast<int>(tail.size());
  return (keep > 0 ? base.substr(0, static_cast<size_t>(keep)) : std::string()) + tail;
}

// The 8.3 name with a counter tail even when the base is short enough (for a
// name whose cut extension collides with another's).
std::string TruncateWithTail(const std::string& name, int counter) {
  SplitName parts = Split(name);
  parts.base = Tailed(parts.base, counter);
  if (parts.ext.size() > 3) parts.ext.erase(3);
  return Join(parts);
}

// The result has at least one element. A trailing '\' gives an empty last element, so "a\" yields
// "a" and "", and callers can treat everything but the last element as a folder.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('\\', start);
    parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos
                                                                   : slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

// The lock and the map below are local statics, built on first use, so a renamer can be registered
// during static initialisation whatever the order of the source files.
std::mutex& RenamersLock() {
  static std::mutex lock;
  return lock;
}

std::map<SupportType, MemberRenamer>& Renamers() {
  static std::map<SupportType, MemberRenamer> renamers;
  return renamers;
}

// Returns a copy made under the lock, so the renamer itself runs with the lock released. A type
// without one gives an empty function, which callers test before use.
MemberRenamer FindRenamer(SupportType type) {
  std::lock_guard<std::mutex> guard(RenamersLock());
  auto it = Renamers().find(type);
  return it == Renamers().end() ? MemberRenamer() : it->second;
}

// The folders a member rename moves: for "Long\\Deep\\f.txt" to "long~1\\deep~1\\f.txt"
// both "Long\\Deep\\" and "Long\\", deepest first, each with its new name.
std::vector<std::pair<std::string, std::string>> MovedFolders(
    const std::vector<std::pair<std::string, std::string>>& renames) {
  // Keyed by the upper-cased long folder in descending order. A string sorts after its own prefix,
  // so "LONG\DEEP\" comes out ahead of "LONG\", which is the deepest-first order the renames need.
  std::map<std::string, std::pair<std::string, std::string>, std::greater<>> folders;
  for (const auto& [old_name, new_name] : renames) {
    const std::vector<std::string> old_parts = Components(old_name);
    const std::vector<std::string> new_parts = Components(new_name);
    // The folders are paired by position, which makes sense only when both names have the same
    // depth.
    if (old_parts.size() != new_parts.size()) continue;
    std::string old_folder;
    std::string new_folder;
    for (size_t i = 0; i + 1 < old_parts.size(); ++i) {
      old_folder += old_parts[i] + "\\";
      new_folder += new_parts[i] + "\\";
      // Folders that differ only in case are not recorded as moved. Below, emplace keeps the first
      // entry for a folder that many members share.
      if (!SameText(old_folder, new_folder)) {
        folders.emplace(UpperCase(old_folder), std::make_pair(old_folder, new_folder));
      }
    }
  }
  std::vector<std::pair<std::string, std::string>> result;
  for (const auto& entry : folders) result.push_back(entry.second);
  return result;
}

// Renaming members leaves the archive's own folder entries under their long
// names; they follow the members, deepest first so a parent's rename does not
// hide a child. A folder with no entry of its own changes nothing.
void RenameFolderEntries(TArkDir& engine, SupportType type,
                         const std::vector<std::pair<std::string, std::string>>& renames) {
  const MemberRenamer renamer = FindRenamer(type);
  if (!renamer) return;
  for (const auto& [old_folder, new_folder] : MovedFolders(renames)) {
    // A folder that fails is reported and the remaining ones are still tried.
    try {
      renamer(engine, 0, old_folder, new_folder);
    } catch (const Exception& e) {
      engine.Message(e.Message());
    }
  }
  engine.List(0, engine.ArchiveCount - 1);
}

}  // namespace

// The counter is used only when the base is too long: "Documentation.html" with counter 2 gives
// "Docume~2.htm", but "index.html" gives "index.htm" whatever the counter.
std::string Truncate83(const std::string& name, int counter) {
  SplitName parts = Split(name);
  if (parts.base.size() > 8 || parts.ext.size() > 3) {
    if (parts.base.size() > 8) parts.base = Tailed(parts.base, counter);
    if (parts.ext.size() > 3) parts.ext.erase(3);
  }
  return Join(parts);
}

std::string Truncate83Path(const std::string& path) {
  std::string result;
  const std::vector<std::string> parts = Components(path);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result += '\\';
    result += Truncate83(parts[i], 1);
  }
  return result;
}

// ---- unique names ---------------------------------------------------------------

void T83NameMaker::Reserve(const std::string& full_name) {
  const std::vector<std::string> parts = Components(full_name);
  std::string path;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].empty()) continue;
    path += parts[i];
    used_.insert(UpperCase(path));
    if (i + 1 < parts.size()) path += '\\';
  }
}

std::string T83NameMaker::MakeComponent(const std::string& parent, const std::string& component) {
  const std::string plain = Truncate83(component, 1);
  // A name that fits is returned without looking in used_, because Reserve has normally entered
  // that very name and it would appear to be taken by itself.
  if (plain == Trim(component)) return plain;  // fits already: it keeps its own name
  auto free = [&](const std::string& candidate) {
    return used_.count(UpperCase(parent + candidate)) == 0;
  };
  if (free(plain)) return plain;
  // With a short base only the extension was cut, and Truncate83 would give the same result for
  // every counter. TruncateWithTail forces the tail: if "index.htm" is taken, "index.html" becomes
  // "index~1.htm".
  const bool long_base = Split(component).base.size() > 8;
  // The upper limit keeps the tail to seven characters at most, "~999999", which leaves room for
  // one character of the base.
  for (int counter = 1; counter < 1000000; ++counter) {
    const std::string candidate =
        long_base ? Truncate83(component, counter) : TruncateWithTail(component, counter);
    if (free(candidate)) return candidate;
  }
  return plain;
}

// Builds the long and the short path side by side, so each component is checked for uniqueness
// inside the short folder it will land in. Results for files are not remembered: a second call for
// the same long file name finds the first result taken and makes another.
std::string T83NameMaker::Make(const std::string& full_name) {
  const std::vector<std::string> parts = Components(full_name);
  std::string long_parent;
  std::string short_parent;
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool is_folder = i + 1 < parts.size();
    const std::string& part = parts[i];
    if (part.empty()) {
      if (is_folder) {
        long_parent += '\\';
        short_parent += '\\';
      }
      continue;
    }
    const std::string long_name = long_parent + part + (is_folder ? "\\" : "");
    if (is_folder) {
      // Without this lookup the second member of "LongFolder" would find "LongFo~1" taken by the
      // first one and be sent to "LongFo~2", splitting the folder.
      auto known = folders_.find(UpperCase(long_name));
      if (known != folders_.end()) {
        long_parent = long_name;
        short_parent = known->second;
        continue;
      }
    }
    const std::string short_part = MakeComponent(short_parent, part);
    used_.insert(UpperCase(short_parent + short_part));
    if (is_folder) {
      folders_[UpperCase(long_name)] = short_parent + short_part + "\\";
      short_parent += short_part + "\\";
      long_parent = long_name;
    } else {
      short_parent += short_part;
    }
  }
  return short_parent;
}

// ---- renaming -----------------------------------------------------------------------

void RegisterMemberRenamer(SupportType type, MemberRenamer renamer) {
  std::lock_guard<std::mutex> guard(RenamersLock());
  if (renamer) {
    Renamers()[type] = std::move(renamer);
  } else {
    Renamers().erase(type);
  }
}

bool CanRenameMembers(SupportType type) { return static_cast<bool>(FindRenamer(type)); }

bool RenameMember(TArkDir& engine, const std::string& old_name, const std::string& new_name) {
  if (engine.ArchiveCount == 0) return false;
  const MemberRenamer renamer = FindRenamer(engine.Archives[0].Type);
  if (!renamer) {
    engine.Message("Members of " + ExtractFileName(engine.Archives[0].Name) +
                   " cannot be renamed.");
    return false;
  }
  bool renamed = false;
  std::vector<TArchiveLock> locks;
  // A refused lock, an exception and a renamer returning false all leave renamed false and lead to
  // the same message below. The locks are dropped before the archives are listed again.
  if (engine.LockForWriting({engine.Archives[0].Name}, locks)) {
    try {
      renamed = renamer(engine, 0, old_name, new_name);
    } catch (const Exception& e) {
      engine.Message(e.Message());
    }
    locks.clear();
  }
  if (!renamed) engine.Message("Cannot rename " + ShownMemberName(old_name) + " to " + ShownMemberName(new_name) + ".");
  // The list is read again after failure too, so member indexes from before the call must not be
  // used after it.
  engine.List(0, engine.ArchiveCount - 1);
  return renamed;
}

// ---- truncating a whole archive -------------------------------------------------------

bool TruncateFileNames(TArkDir& engine, const std::string& archive) {
  // A separate engine does the work, so the listing and selection of the caller's engine are not
  // disturbed. It gets the caller's type settings and callbacks, so questions and progress still
  // reach the same handlers.
  auto worker = std::make_unique<TArkDir>();
  CopyTypeSettings(engine, *worker);
  worker->OnCMessage = engine.OnCMessage;
  worker->OnCProgress = engine.OnCProgress;
  worker->OnCPassword = engine.OnCPassword;
  worker->OnCCrytoEvent = engine.OnCCrytoEvent;
  worker->SetArchiveName(archive);
  bool ok = worker->List(0, 0);
  const SupportType type = worker->ArchiveType();
  const bool in_place = CanRenameMembers(type);

  if (!ok) {
    engine.Message("Cannot truncate the names in " + archive + ": it could not be listed.");
  } else if (!worker->CanDoOperation(type, _Delete) || !worker->CanDoOperation(type, _Add)) {
    engine.Message("Cannot truncate the names in " + archive + ": its members cannot be replaced here.");
    ok = false;
  } else {
    worker->SelectNone();
    T83NameMaker maker;
    // All names must be reserved before the first one is made. Otherwise an early long name could
    // be given "longfi~1.txt" although a later member already has it.
    for (int i = 0; i < worker->ContentCount; ++i) maker.Reserve(worker->Contents[i].FullName());

    // The renames are planned first: each one lists the archive again.
    std::vector<std::pair<std::string, std::string>> renames;
    for (int i = 0; i < worker->ContentCount; ++i) {
      const ContentType& member = worker->Contents[i];
      if (member.Name.empty()) continue;
      if (in_place) {
        const std::string n = LowerCase(member.FullName());
        const std::string s = LowerCase(maker.Make(n));
        // Both sides are lower-cased, so a name that differs from its short form only in case,
        // such as "README.TXT", is not renamed.
        if (s != n) renames.emplace_back(member.FullName(), s);
      } else if (member.Path.empty()) {
        const std::string n = LowerCase(member.Name);
        const std::string s = LowerCase(maker.Make(n));
        if (s != n) renames.emplace_back(member.Name, s);
      }
    }

    if (in_place) {
      // The rename stands to the left of && so that it runs even after an earlier one has failed.
      // The same order is used for the delete further down.
      for (const auto& [old_name, new_name] : renames) ok = RenameMember(*worker, old_name, new_name) && ok;
      RenameFolderEntries(*worker, type, renames);
    } else {
      const std::string folder = worker->NewTempFolder();
      for (const auto& [old_name, new_name] : renames) {
        // The index is looked up by name on each pass, because the archive is listed again after
        // every change and positions can shift.
        const int index = worker->FindMemberIndex(archive, old_name);
        if (index < 0) continue;
        worker->SelectNone();
        worker->Contents[index].Selected = true;
        worker->SetExtractTo(folder);
        worker->SetExtractUsepath(false);
        worker->SetExtractOverwrite(true);
        worker->ExtractOptions.ExtractNested = false;
        worker->Extract();
        std::string extracted;
        std::string renamed;
        // If either path raises an exception, this member keeps its name, the run counts as failed
        // and the next member is tried.
        try {
          extracted = SafeExtractName(folder, old_name);
          renamed = SafeExtractName(folder, new_name);
        } catch (const Exception& e) {
          engine.Message(e.Message());
          worker->List(0, 0);
          ok = false;
          continue;
        }
        // The file takes its short name on disk before it is added, as the new member is named
        // after the file.
        if (!FileExists(extracted) || !RenameFile(extracted, renamed)) {
          engine.Message("Cannot truncate " + ShownMemberName(old_name) + ": it could not be extracted.");
          DeleteFile(extracted);
          worker->List(0, 0);
          ok = false;
          continue;
        }
        worker->AddOptions.ArchiveIndex = 0;
        worker->SetAddMode(AddModeType{});
        worker->SetAddUsePath(false);
        worker->SetAddSubDir(false);
        worker->SetAddUseEncrypt(false);
        worker->SetAddBaseDir("");
        worker->AddFiles().Clear();
        worker->AddFiles().Add(renamed);
        worker->RangeStart = 0;
        worker->RangeEnd = 0;
        worker->Add();
        DeleteFile(renamed);
        // The old member goes only once the new one shows in the archive.
        worker->List(0, 0);
        if (worker->FindMemberIndex(archive, new_name) < 0) {
          engine.Message("Cannot truncate " + ShownMemberName(old_name) + ": adding " + ShownMemberName(new_name) +
                         " failed.");
          ok = false;
          continue;
        }
        // Adding may have moved the old member, so the index found before the extraction is no
        // longer used.
        const int old_index = worker->FindMemberIndex(archive, old_name);
        if (old_index < 0) continue;
        worker->SelectNone();
        worker->Contents[old_index].Selected = true;
        // An old name the user chose to keep is no failure.
        ok = (worker->Delete() || worker->DeleteDeclined()) && ok;
        worker->List(0, 0);
      }
    }
  }
  worker.reset();
  // Also shown when no name needed shortening, since ok is then still true.
  if (ok) ShowMessage("Finished truncated");
  return ok;
}

}  // namespace quarno
