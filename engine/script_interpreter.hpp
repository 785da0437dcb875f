// The script interpreter: ".AKS" files hold archive commands, one per line,
// that an engine runs in order (open or make archives, extract by mask, queue
// and add files, delete, rename members, convert, cut files, export listings and
// registry values, run, move and delete files, send mail).
//
// A line is a command word at its very start and arguments in double quotes
// after it; "//" starts a comment. Lines with an unknown word, too few
// arguments or an unclosed quote are reported (naming the line) and the script
// goes on; an operation that raises an error stops the script with a message.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/string_list.hpp"

namespace quarno {

class TArkDir;

// One line taken apart: the text before "//", and the texts between pairs of
// double quotes, in order. unclosed_quote tells that a last quote had no
// partner (its text is left out).
struct ScriptLine {
  std::string text;
  std::vector<std::string> arguments;
  bool unclosed_quote = false;
};
ScriptLine ParseScriptLine(const std::string& line);

// The command word a line's text starts with, as the table writes it (without
// its blank), with the smallest argument count and whether it needs an open
// archive; an empty word when the text starts with none.
struct ScriptCommandWord {
  std::string word;
  int needs = 0;
  bool needs_archive = false;
};
ScriptCommandWord FindScriptCommand(const std::string& text);

// The copies a "%1%" line stands for: the line once for each script parameter,
// in order, with "%1%" replaced by it. A parameter whose copy would still read
// "%1%" (it holds it, or makes it with the text around it) is left out and
// named in left_out: its copy would be repeated without end.
std::vector<std::string> ScriptParameterCopies(const std::string& line, const TStrings& parameters,
                                               std::vector<std::string>& left_out);

// An argument that starts with a folder variable and a separator ("%TEMP%\",
// "%WINDOWS%/", "%DESKTOP%\", and "%ARCHIVE%\" when archive_folder is not empty)
// with the variable replaced by its folder; any other argument as it is.
std::string ReplaceScriptFolderVariable(std::string argument, const std::string& archive_folder);

// Runs the script's lines on the engine; the list may grow while it runs (a
// "%1%" line is repeated once for each of the engine's ScriptParams). The lines
// act on the archive the script opened last (OPEN, NEW); an archive 0 the
// engine held before is theirs until then, and gives way to the first one the
// script opens. Does
// nothing for a null list. False when a line was reported (ignored, cut
// short) or an operation of it failed: the script did not run whole.
bool RunScript(TArkDir& engine, TStrings* lines);

// Runs the lines for the owner (the main window's engine) on a private engine:
// the owner's archive 0, the archive open in the window, is the script's
// archive until the script opens one of its own; the owner's archive list,
// member list and options stay as they were. Reports and asks through the
// owner's events. Returns whether it ran whole.
bool RunScriptFor(TArkDir& owner, TStrings* lines);

// Runs the script file of archive 0 on a private engine that reports through
// this engine's message event and gets its ScriptParams and ScriptArgument.
// Returns whether it ran whole.
bool ProcessScript(TArkDir& engine);

// Registers the script runner for _Aks (TArkDir::OpenScript uses it) unless an
// adapter serves _Aks already.
void RegisterScriptInterpreter();

// What CLOSEARC does besides ending the script: the program installs the
// closing of its main window. Empty: only the script ends.
std::function<void()>& ScriptCloseApplication();

// The program's parameters (parameter 0 the program itself) that "%1%" may take
// parameter 2 from; read from the running process unless a caller sets them.
void SetScriptProgramParameters(std::vector<std::string> parameters);

}  // namespace quarno
