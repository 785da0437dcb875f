/*
 * Asks the engine what may be done with the open archive and turns the answers into the flags of
 * the window's buttons and menu items.
 */
#include "app/command_states.hpp"

#include "engine/ark_dir.hpp"
#include "engine/kind_limits.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

TCommandStates ComputeCommandStates(const TCommandInputs& in) {
  TCommandStates s;
  const bool open = in.open;
  // Every permission is joined with open, so inputs filled in by hand with can_extract set but
  // open false still give the row of a closed window.
  const bool extract = open && in.can_extract;
  s.archive_mode = open;
  s.open_only = open;
  s.closed_only = !open;
  s.file_items_visible = !open;
  s.archive_items_visible = open;
  // At most one of the two conversions is on, and neither when extraction is refused.
  s.zip_to_exe = extract && !in.is_exe;
  s.exe_to_zip = extract && in.is_exe;
  s.add = open && in.can_add;
  s.extract = extract;
  s.del = open && in.can_delete;
  s.sfx = extract;
  s.sfx_caption = in.is_exe ? "UnSfx" : "Sfx";
  s.convert = extract;
  s.close = open;
  s.run = s.checkout = s.scan = extract;
  s.test = open && in.can_test;
  s.install = s.mail = open;
  return s;
}

TCommandInputs CommandInputsFor(TArkDir& engine, bool open) {
  TCommandInputs in;
  in.open = open;
  const std::string name = engine.ArchiveName();
  in.is_exe = UpperCase(ExtractFileExt(name)) == ".EXE";
  // With no archive open the four permissions keep their false defaults; is_exe is already set
  // from the name by then.
  if (!open) return in;
  // The jobs of the command line ask the same question.
  in.can_add = OperationRefusal(engine, name, _Add).empty();
  // An empty refusal text means the operation is allowed.
  in.can_extract = OperationRefusal(engine, name, _Extract).empty();
  in.can_delete = OperationRefusal(engine, name, _Delete).empty();
  in.can_test = OperationRefusal(engine, name, _Test).empty();
  return in;
}

}  // namespace quarno
