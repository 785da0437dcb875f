/*
 * Matches an extraction target against the kept files by file identity and words the refusal; the
 * path the lookup returns is also the key into JobTargets, so callers must pass it on unaltered.
 */
#include "engine/adapters/kept_files.hpp"

#include <sys/stat.h>

#include "engine/ark_dir.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/safe_path.hpp"

namespace quarno {

std::string KeptFileAt(const TArkDir& engine, const std::string& member) {
  const TStrings& keep = engine.ExtractOptions.KeepFiles;
  struct stat target {};
  try {
    const std::string path = engine.ExtractUsepath()
                                 ? SafeExtractPath(engine.ExtractTo(), member)
                                 : SafeExtractName(engine.ExtractTo(), member);
    // A target that does not exist yet has nothing to replace, so the kept files need no look.
    if (::stat(path.c_str(), &target) != 0) return {};
  } catch (const Exception&) {
    return {};
  }
  for (int i = 0; i < keep.Count(); ++i) {
    struct stat kept {};
    // Device and inode are compared, not path text: stat follows links, so a symbolic link, hard
    // link or other spelling of a kept file still matches.
    if (::stat(keep[i].c_str(), &kept) == 0 && kept.st_dev == target.st_dev &&
        kept.st_ino == target.st_ino) {
      return keep[i];
    }
  }
  return {};
}

std::string KeptFileRefusal(const TArkDir& engine, const std::string& member,
                            const std::string& archive, const std::string& kept) {
  // A file kept for being the job's own is named with the member it came from.
  const auto& taken = engine.ExtractOptions.JobTargets;
  if (!kept.empty() && taken) {
    const auto found = taken->find(kept);
    // A file written from this same archive gets the general wording below.
    if (found != taken->end() && found->second.archive != archive) {
      return ShownMemberName(member) + " in " + archive + " is not extracted: it would replace " +
             kept + ", extracted from " + found->second.who + " by this job";
    }
  }
  return ShownMemberName(member) + " in " + archive + " is not extracted: it would replace " +
         (kept.empty() ? std::string("an archive of the same job")
                       : kept + ", an archive of the same job");
}

}  // namespace quarno
