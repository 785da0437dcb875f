/*
 * Translates between editor command numbers and names, and between packed 16-bit shortcuts and a
 * key with its shift state, and keeps the list of strokes that bind keys to commands. The names
 * sit in one table, built on first use and scanned from the front in both directions. Each stroke
 * points back to its list, which the shortcut setters search for a clash before they change
 * anything. Key lookups return an index into the list, the first match winning, or -1.
 * ResetDefaults replaces the whole list with the built-in bindings.
 */
#include "viewers/text/key_commands.hpp"

#include <map>

namespace quarno {
namespace {

using Names = std::vector<std::pair<TCodeEditorCommand, std::string>>;

Names BuildNames() {
  Names n = {
      {0, "ecNone"}, {1, "ecLeft"}, {2, "ecRight"}, {3, "ecUp"}, {4, "ecDown"}, {5, "ecWordLeft"},
      {6, "ecWordRight"}, {7, "ecLineStart"}, {8, "ecLineEnd"}, {9, "ecPageUp"}, {10, "ecPageDown"},
      {11, "ecPageLeft"}, {12, "ecPageRight"}, {13, "ecPageTop"}, {14, "ecPageBottom"},
      {15, "ecEditorTop"}, {16, "ecEditorBottom"}, {17, "ecGotoXY"},
  };
  // The selecting movements follow in the same order, 100 further on.
  const std::size_t moves = n.size();
  // Starts at 1 to leave out ecNone, and the bound is taken beforehand because n grows inside the
  // loop. substr(2) drops the "ec", so {1, "ecLeft"} adds {101, "ecSelLeft"}.
  for (std::size_t i = 1; i < moves; ++i) {
    n.emplace_back(TCodeEditorCommand(n[i].first + ecSelection), "ecSel" + n[i].second.substr(2));
  }
  const Names rest = {
      {199, "ecSelectAll"}, {501, "ecDeleteLastChar"}, {502, "ecDeleteChar"}, {503, "ecDeleteWord"},
      {504, "ecDeleteLastWord"}, {505, "ecDeleteBOL"}, {506, "ecDeleteEOL"}, {507, "ecDeleteLine"},
      {508, "ecClearAll"}, {509, "ecLineBreak"}, {510, "ecInsertLine"}, {511, "ecChar"},
      {550, "ecImeStr"}, {601, "ecUndo"}, {602, "ecRedo"}, {603, "ecCut"}, {201, "ecCopy"},
      {604, "ecPaste"}, {211, "ecScrollUp"}, {212, "ecScrollDown"}, {213, "ecScrollLeft"},
      {214, "ecScrollRight"}, {221, "ecInsertMode"}, {222, "ecOverwriteMode"}, {223, "ecToggleMode"},
      {610, "ecBlockIndent"}, {611, "ecBlockUnindent"}, {612, "ecTab"}, {613, "ecShiftTab"},
      {250, "ecMatchBracket"}, {231, "ecNormalSelect"}, {232, "ecColumnSelect"},
      {233, "ecLineSelect"}, {650, "ecAutoCompletion"}, {1001, "ecUserFirst"},
  };
  n.insert(n.end(), rest.begin(), rest.end());
  // Marker commands are numbered without gaps: i = 3 gives 304, "ecGotoMarker3", here and 354,
  // "ecSetMarker3", in the next loop.
  for (int i = 0; i <= 9; ++i) n.emplace_back(TCodeEditorCommand(ecGotoMarker0 + i), "ecGotoMarker" + std::to_string(i));
  for (int i = 0; i <= 9; ++i) n.emplace_back(TCodeEditorCommand(ecSetMarker0 + i), "ecSetMarker" + std::to_string(i));
  return n;
}

// Tries the named keys first, then digits and letters, whose key codes equal their ASCII
// characters, then the function keys.
std::string KeyName(std::uint16_t key) {
  static const std::map<std::uint16_t, const char*> names = {
      {8, "BkSp"}, {9, "Tab"}, {13, "Enter"}, {27, "Esc"}, {32, "Space"}, {33, "PgUp"},
      {34, "PgDn"}, {35, "End"}, {36, "Home"}, {37, "Left"}, {38, "Up"}, {39, "Right"},
      {40, "Down"}, {45, "Ins"}, {46, "Del"},
  };
  if (auto it = names.find(key); it != names.end()) return it->second;
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, char(key));
  // Codes 0x70 to 0x87 become F1 to F24 (0x70 - 0x6F = 1); any other code left is shown in
  // decimal, so 186 gives "#186".
  std::string name = key >= 0x70 && key <= 0x87 ? "F" : "#";
  name += std::to_string(key >= 0x70 && key <= 0x87 ? key - 0x6F : key);
  return name;
}

}  // namespace

const Names& EditorCommandNames() {
  // Built once and kept for the rest of the run, so callers may hold on to the reference.
  static const Names names = BuildNames();
  return names;
}

TShortCut ShortCut(std::uint16_t key, TShiftState shift) {
  // Only the low byte of the key is kept, so that it cannot run into the shift bits: 'C' (0x43)
  // with ssCtrl gives 0x4043.
  TShortCut value = key & 0xFF;
  if (shift & ssShift) value |= 0x2000;
  if (shift & ssCtrl) value |= 0x4000;
  if (shift & ssAlt) value |= 0x8000;
  return value;
}

// Reverses ShortCut: 0x6043 gives key 0x43 with ssShift | ssCtrl. Both outputs are overwritten, so
// 0 clears them.
void ShortCutToKey(TShortCut shortcut, std::uint16_t& key, TShiftState& shift) {
  key = shortcut & 0xFF;
  shift = 0;
  if (shortcut & 0x2000) shift |= ssShift;
  if (shortcut & 0x4000) shift |= ssCtrl;
  if (shortcut & 0x8000) shift |= ssAlt;
}

// The prefixes follow a fixed order, Shift, Ctrl, Alt: 0x6022 gives "Shift+Ctrl+PgDn".
std::string ShortCutToText(TShortCut shortcut) {
  if (shortcut == 0) return "";
  std::string text;
  if (shortcut & 0x2000) text += "Shift+";
  if (shortcut & 0x4000) text += "Ctrl+";
  if (shortcut & 0x8000) text += "Alt+";
  text += KeyName(shortcut & 0xFF);
  return text;
}

std::optional<std::string> EditorCommandToIdent(TCodeEditorCommand command) {
  for (const auto& [value, name] : EditorCommandNames()) {
    if (value == command) return name;
  }
  return std::nullopt;
}

// Ignores case, so "eccopy" gives 201. Only names are known here: the decimal text that
// EditorCommandToCodeString writes for a nameless command gives nullopt.
std::optional<TCodeEditorCommand> IdentToEditorCommand(const std::string& ident) {
  for (const auto& [value, name] : EditorCommandNames()) {
    // The sizes are compared first because std::equal reads as many characters from ident as name
    // has.
    if (name.size() == ident.size() &&
        std::equal(name.begin(), name.end(), ident.begin(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
      return value;
    }
  }
  return std::nullopt;
}

std::string EditorCommandToCodeString(TCodeEditorCommand command) {
  return EditorCommandToIdent(command).value_or(std::to_string(command));
}

// Identifies the stroke by address, since several strokes may hold equal keys. A stroke that is
// not an element of its owner's list gets -1.
int TCodeEditKeyStroke::Index() const {
  for (int i = 0; i < owner_->Count(); ++i) {
    if (&(*owner_)[i] == this) return i;
  }
  return -1;
}

void TCodeEditKeyStroke::SetShortCut(TShortCut value) {
  // 0 clears the first key without a search, so any number of strokes may be left without one.
  if (value != 0) {
    const int found = owner_->FindShortcut2(value, Key2);
    // A match at this stroke's own index is no clash. The throw has to come before ShortCutToKey,
    // which overwrites the old keys.
    if (found >= 0 && found != Index()) throw ECodeKeyError("Shortcut already exists");
  }
  ShortCutToKey(value, Key, Shift);
}

void TCodeEditKeyStroke::SetShortCut2(TShortCut value) {
  // 0 turns the stroke back into a single-key one, again without a search.
  if (value != 0) {
    const int found = owner_->FindShortcut2(Key, value);
    if (found >= 0 && found != Index()) throw ECodeKeyError("Shortcut already exists");
  }
  ShortCutToKey(value, Key2, Shift2);
}

// Leaves owner_ alone, so a stroke copied from another list still searches its own. Nothing is
// checked for duplicates here.
void TCodeEditKeyStroke::Assign(const TCodeEditKeyStroke& source) {
  Command = source.Command;
  Key = source.Key;
  Key2 = source.Key2;
  Shift = source.Shift;
  Shift2 = source.Shift2;
}

// Command 201 on Ctrl+C reads "ecCopy - Ctrl+C"; a second key follows after a space.
std::string TCodeEditKeyStroke::DisplayName() const {
  std::string name = EditorCommandToCodeString(Command);
  name += " - ";
  name += ShortCutToText(GetShortCut());
  if (Key2 != 0) {
    name += ' ';
    name += ShortCutToText(GetShortCut2());
  }
  return name;
}

// The new stroke is blank and bound to this list. The reference holds only until the list next
// grows or is cleared, as the vector may move its elements.
TCodeEditKeyStroke& TCodeEditKeyStrokes::Add() {
  items_.emplace_back(*this);
  return items_.back();
}

void TCodeEditKeyStrokes::Assign(const TCodeEditKeyStrokes& source) {
  // Without this test, assigning a list to itself would clear the source before it is copied.
  if (&source == this) return;
  items_.clear();
  // Strokes are made by Add and then filled, so their owner is this list and not the source.
  for (const auto& stroke : source.items_) Add().Assign(stroke);
}

int TCodeEditKeyStrokes::FindKeycode(std::uint16_t key, TShiftState shift) const {
  for (int i = 0; i < Count(); ++i) {
    const auto& s = items_[std::size_t(i)];
    // A stroke with a second key is passed over, so the first key of a two-key stroke does not run
    // its command by itself; FindKeycode2 matches the full pair.
    if (s.Key == key && s.Shift == shift && s.Key2 == 0) return i;
  }
  return -1;
}

int TCodeEditKeyStrokes::FindKeycode2(std::uint16_t key, TShiftState shift, std::uint16_t key2,
                                      TShiftState shift2) const {
  for (int i = 0; i < Count(); ++i) {
    const auto& s = items_[std::size_t(i)];
    if (s.Key == key && s.Shift == shift && s.Key2 == key2 && s.Shift2 == shift2) return i;
  }
  return -1;
}

// Compares packed shortcuts, so a single-key stroke is found with shortcut2 = 0.
int TCodeEditKeyStrokes::FindShortcut2(TShortCut shortcut, TShortCut shortcut2) const {
  for (int i = 0; i < Count(); ++i) {
    const auto& s = items_[std::size_t(i)];
    if (s.GetShortCut() == shortcut && s.GetShortCut2() == shortcut2) return i;
  }
  return -1;
}

void TCodeEditKeyStrokes::ResetDefaults() {
  constexpr TShiftState none = 0, sh = ssShift, ct = ssCtrl, sc = ssShift | ssCtrl, al = ssAlt,
                        sa = ssShift | ssAlt;
  struct Default {
    std::uint16_t key;
    TShiftState shift;
    TCodeEditorCommand command;
  };
  static const Default table[] = {
      {38, none, ecUp}, {38, sh, ecSelUp}, {38, ct, ecScrollUp},
      {40, none, ecDown}, {40, sh, ecSelDown}, {40, ct, ecScrollDown},
      {37, none, ecLeft}, {37, sh, ecSelLeft}, {37, ct, ecWordLeft}, {37, sc, ecSelWordLeft},
      {39, none, ecRight}, {39, sh, ecSelRight}, {39, ct, ecWordRight}, {39, sc, ecSelWordRight},
      {34, none, ecPageDown}, {34, sh, ecSelPageDown}, {34, ct, ecPageBottom}, {34, sc, ecSelPageBottom},
      {33, none, ecPageUp}, {33, sh, ecSelPageUp}, {33, ct, ecPageTop}, {33, sc, ecSelPageTop},
      {36, none, ecLineStart}, {36, sh, ecSelLineStart}, {36, ct, ecEditorTop}, {36, sc, ecSelEditorTop},
      {35, none, ecLineEnd}, {35, sh, ecSelLineEnd}, {35, ct, ecEditorBottom}, {35, sc, ecSelEditorBottom},
      {45, none, ecToggleMode}, {45, ct, ecCopy}, {45, sh, ecPaste},
      {46, none, ecDeleteChar}, {46, sh, ecCut},
      {8, none, ecDeleteLastChar}, {8, sh, ecDeleteLastChar}, {8, ct, ecDeleteLastWord},
      {8, al, ecUndo}, {8, sa, ecRedo},
      {13, none, ecLineBreak},
      {'A', ct, ecSelectAll}, {'C', ct, ecCopy}, {'I', sc, ecBlockIndent}, {'M', ct, ecLineBreak},
      {'N', ct, ecInsertLine}, {'T', ct, ecDeleteWord}, {'U', sc, ecBlockUnindent}, {'V', ct, ecPaste},
      {'X', ct, ecCut}, {'Y', ct, ecDeleteLine}, {'Y', sc, ecDeleteEOL}, {'Z', ct, ecUndo},
      {'Z', sc, ecRedo},
  };
  items_.clear();
  // Writes the fields directly, without the clash search of SetShortCut. Key2 stays 0, which lets
  // FindKeycode find these strokes.
  auto add = [this](std::uint16_t key, TShiftState shift, TCodeEditorCommand command) {
    auto& s = Add();
    s.Key = key;
    s.Shift = shift;
    s.Command = command;
  };
  for (const auto& d : table) add(d.key, d.shift, d.command);
  // Ctrl with a digit goes to a marker and Shift+Ctrl sets it: for i = 3 the key is '3' and the
  // commands are 304 and 354.
  for (int i = 0; i <= 9; ++i) add(std::uint16_t('0' + i), ct, TCodeEditorCommand(ecGotoMarker0 + i));
  for (int i = 0; i <= 9; ++i) add(std::uint16_t('0' + i), sc, TCodeEditorCommand(ecSetMarker0 + i));
  add('N', sc, ecNormalSelect);
  add('C', sc, ecColumnSelect);
  add('L', sc, ecLineSelect);
  add(9, none, ecTab);
  add(9, sh, ecShiftTab);
  add('B', sc, ecMatchBracket);
}

}  // namespace quarno
