#include "platform/base/paths.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <vector>

namespace quarno {

namespace {

bool IsMemberDelim(char c) { return c == '\\' || c == '/'; }

// Position just after the last separator (0 when there is none).
template <typename IsDelim>
size_t NameStart(std::string_view s, IsDelim is_delim) {
  for (size_t i = s.size(); i > 0; --i)
    if (is_delim(s[i - 1])) return i;
  return 0;
}

template <typename IsDelim>
std::string ExtOf(std::string_view s, IsDelim is_delim) {
  std::string_view name = s.substr(NameStart(s, is_delim));
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

bool IsNativeDelim(char c) { return c == PathDelim; }

// `path` (absolute, without a final separator) resolved through every link when
// its last part is a symbolic link; as it is otherwise, or when it cannot be
// resolved (a link that leads nowhere: the system fails on its ".." too).
std::string ResolvedWhenLink(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  std::string out = resolved;
  if (out == "/") out.clear();
  return out;
}

// The folder part of `path` (absolute, without a final separator); the root's
// parent is the root ("").
std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind(PathDelim);
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size())) return buffer.data();
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

bool IsPathDelimiter(std::string_view s, size_t index) {
  return index < s.size() && s[index] == PathDelim;
}

std::string IncludeTrailingPathDelimiter(std::string_view s) {
  std::string r(s);
  if (r.empty() || r.back() != PathDelim) r += PathDelim;
  return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view s) {
  std::string r(s);
  if (r.size() > 1 && r.back() == PathDelim) r.pop_back();
  return r;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string r(folder);
  if (r.back() != PathDelim && !(name.size() && name[0] == PathDelim)) r += PathDelim;
  if (r.back() == PathDelim && name.size() && name[0] == PathDelim) name.remove_prefix(1);
  r += name;
  return r;
}

std::string ExtractFilePath(std::string_view s) {
  return std::string(s.substr(0, NameStart(s, IsNativeDelim)));
}

std::string ExtractFileDir(std::string_view s) {
  size_t start = NameStart(s, IsNativeDelim);
  if (start == 0) return {};
  if (start == 1) return std::string(1, PathDelim);
  return std::string(s.substr(0, start - 1));
}

std::string ExtractFileName(std::string_view s) {
  return std::string(s.substr(NameStart(s, IsNativeDelim)));
}

std::string ExtractFileExt(std::string_view s) { return ExtOf(s, IsNativeDelim); }

std::string ChangeFileExt(std::string_view s, std::string_view ext) {
  size_t start = NameStart(s, IsNativeDelim);
  size_t dot = s.substr(start).rfind('.');
  std::string r(dot == std::string_view::npos ? s : s.substr(0, start + dot));
  r += ext;
  return r;
}

std::string ExpandFileName(std::string_view s) {
  if (s.empty()) return {};
  std::string full = s[0] == PathDelim ? std::string(s) : JoinPath(CurrentFolder(), s);
  bool trailing = full.back() == PathDelim;
  // `r` is the path so far, without a final separator ("" for the root).
  std::string r;
  std::string_view rest = full;
  while (!rest.empty()) {
    size_t slash = rest.find(PathDelim);
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // The system takes ".." from where a link leads, not from the folder the
      // link lies in: a link is replaced by what it resolves to before its
      // parent is taken. Below a part that is no link the text alone says where
      // the parent is.
      r = ParentOf(ResolvedWhenLink(r));
      continue;
    }
    r += PathDelim;
    r += part;
  }
  if (r.empty() || trailing) r += PathDelim;
  return r;
}

std::string SlashesToBackslashes(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c == '/') c = '\\';
  return r;
}

std::string BackslashesToSlashes(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c == '\\') c = '/';
  return r;
}

std::string MemberIncludeTrailingDelimiter(std::string_view s) {
  std::string r(s);
  if (r.empty() || !IsMemberDelim(r.back())) r += MemberDelim;
  return r;
}

std::string MemberExcludeTrailingDelimiter(std::string_view s) {
  std::string r(s);
  if (!r.empty() && IsMemberDelim(r.back())) r.pop_back();
  return r;
}

std::string MemberExtractPath(std::string_view s) {
  return std::string(s.substr(0, NameStart(s, IsMemberDelim)));
}

std::string MemberExtractName(std::string_view s) {
  return std::string(s.substr(NameStart(s, IsMemberDelim)));
}

std::string MemberExtractExt(std::string_view s) { return ExtOf(s, IsMemberDelim); }

std::string MemberPathToNative(std::string_view member_path) {
  return BackslashesToSlashes(member_path);
}

std::string NativePathToMember(std::string_view native_path) {
  return SlashesToBackslashes(native_path);
}

}  // namespace quarno
