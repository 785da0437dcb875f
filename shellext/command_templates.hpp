// The captions and the program's arguments of the menu items, made from the
// templates the program stores.
//
// P is the first selected path. Each placeholder is replaced at its first
// occurrence in the template's own text (never inside text a placeholder put in).
// "Without extension" keeps a name that is all extension (".bashrc") whole.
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
// The program's arguments for a command template: blanks and tabs outside
// double quotes separate them, double quotes only group and are dropped, a quote
// never closed runs to the end. What a placeholder puts in is never split or
// unquoted: a name with blanks or double quotes arrives as it is.
std::vector<std::string> CommandArguments(std::string_view command_template,
                                          const std::string& first_path);

}  // namespace quarno::shellext
