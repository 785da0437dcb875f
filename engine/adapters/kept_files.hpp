// The files an extraction must not replace (the job's archives, the engine's
// ExtractOptions.KeepFiles): the back-ends' libraries refuse a member whose target
// leads to one; the adapters tell which one it was.
#pragma once

#include <string>

namespace quarno {

class TArkDir;

// Which of the engine's kept files the member (its stored name) lands on, by what
// the target leads to; "" when none (or it can no longer be told).
std::string KeptFileAt(const TArkDir& engine, const std::string& member);

// What is said of a member refused for landing on `kept`: an archive of the job,
// or a file another archive of the job wrote.
std::string KeptFileRefusal(const TArkDir& engine, const std::string& member,
                            const std::string& archive, const std::string& kept);

}  // namespace quarno
