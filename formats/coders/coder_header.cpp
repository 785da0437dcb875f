/*
 * Recognizes and splits the header line that precedes coded data; IsHeaderLine is the test to pass
 * before ParseHeaderLine, which skips as many characters as the keyword has without comparing
 * them.
 */
#include "formats/coders/coder_header.hpp"

#include "formats/coders/enc_coder.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

bool IsHeaderLine(std::string_view line, std::string_view keyword) {
  return line.size() > keyword.size() && SameText(line.substr(0, keyword.size()), keyword) &&
         IsBlank(line[keyword.size()]);
}

CoderHeader ParseHeaderLine(std::string_view line, std::string_view keyword) {
  std::string_view rest = line.substr(std::min(line.size(), keyword.size()));
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  std::string_view mode = rest.substr(0, end);
  if (mode.empty()) throw EIdException("Not enough chars for three-digit Privilege");
  // Digits are checked before length, so "12x456" fails as not numeric rather than as too long.
  for (char c : mode)
    if (c < '0' || c > '7') throw EIdException("Privilege chars not numeric");
  if (mode.size() > 4) throw EIdException("Too many chars for three-digit Privilege");

  CoderHeader header;
  header.permission = std::string(mode);
  rest.remove_prefix(end);
  // Further blanks belong to the name: "644", two blanks and "a b.txt " give " a b.txt", with only
  // the trailing blank trimmed.
  if (!rest.empty()) rest.remove_prefix(1);  // the one blank before the name
  header.name = TrimRight(rest);
  return header;
}

}  // namespace quarno
