// The captions and command lines of the menu items, made from the templates the
// program stores, and the split of a command line into the program's arguments.
//
// P is the first selected path. Each placeholder is replaced at its first
// occurrence in the template's own text (never inside text a placeholder put in):
//   %d%    the folder of P with its trailing "/" (commands only)
//   %ad%   caption: the name of P without extension + "/";
//          command: P without extension + "/"
//   %f%    P
//   %xyz%  the first "%" still in the template text when the character four
//          places on is "%" too: caption: the name of P without extension +
//          ".xyz"; command: P without extension + ".xyz"
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarno::shellext {

std::string ExpandCaption(std::string_view caption_template, const std::string& first_path);
std::string ExpandCommand(std::string_view command_template, const std::string& first_path);

// Arguments are separated by blanks and tabs outside double quotes; double quotes
// only group and are dropped; a quote never closed runs to the end.
std::vector<std::string> SplitCommandLine(std::string_view command);

}  // namespace quarno::shellext
