// Editor commands and the keystroke table that maps keys to them. Keys are the
// platform's virtual key codes; a shortcut is a key plus 0x2000 for Shift,
// 0x4000 for Ctrl and 0x8000 for Alt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/exceptions.hpp"

namespace quarno {

QUARNO_EXCEPTION(ECodeKeyError, Exception);

using TCodeEditorCommand = std::uint16_t;

inline constexpr TCodeEditorCommand ecNone = 0, ecLeft = 1, ecRight = 2, ecUp = 3, ecDown = 4,
    ecWordLeft = 5, ecWordRight = 6, ecLineStart = 7, ecLineEnd = 8, ecPageUp = 9, ecPageDown = 10,
    ecPageLeft = 11, ecPageRight = 12, ecPageTop = 13, ecPageBottom = 14, ecEditorTop = 15,
    ecEditorBottom = 16, ecGotoXY = 17;
// Each selecting movement is its movement plus this.
inline constexpr TCodeEditorCommand ecSelection = 100;
inline constexpr TCodeEditorCommand ecSelLeft = 101, ecSelRight = 102, ecSelUp = 103, ecSelDown = 104,
    ecSelWordLeft = 105, ecSelWordRight = 106, ecSelLineStart = 107, ecSelLineEnd = 108,
    ecSelPageUp = 109, ecSelPageDown = 110, ecSelPageLeft = 111, ecSelPageRight = 112,
    ecSelPageTop = 113, ecSelPageBottom = 114, ecSelEditorTop = 115, ecSelEditorBottom = 116,
    ecSelGotoXY = 117;
inline constexpr TCodeEditorCommand ecSelectAll = 199, ecCopy = 201, ecScrollUp = 211,
    ecScrollDown = 212, ecScrollLeft = 213, ecScrollRight = 214, ecInsertMode = 221,
    ecOverwriteMode = 222, ecToggleMode = 223, ecNormalSelect = 231, ecColumnSelect = 232,
    ecLineSelect = 233, ecMatchBracket = 250;
inline constexpr TCodeEditorCommand ecGotoMarker0 = 301, ecGotoMarker9 = 310, ecSetMarker0 = 351,
    ecSetMarker9 = 360;
inline constexpr TCodeEditorCommand ecDeleteLastChar = 501, ecDeleteChar = 502, ecDeleteWord = 503,
    ecDeleteLastWord = 504, ecDeleteBOL = 505, ecDeleteEOL = 506, ecDeleteLine = 507, ecClearAll = 508,
    ecLineBreak = 509, ecInsertLine = 510, ecChar = 511, ecImeStr = 550;
inline constexpr TCodeEditorCommand ecUndo = 601, ecRedo = 602, ecCut = 603, ecPaste = 604,
    ecBlockIndent = 610, ecBlockUnindent = 611, ecTab = 612, ecShiftTab = 613,
    ecAutoCompletion = 650, ecUserFirst = 1001;

// Shift-state bits as the class library keeps them.
using TShiftState = std::uint8_t;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4;

using TShortCut = std::uint16_t;
TShortCut ShortCut(std::uint16_t key, TShiftState shift);
void ShortCutToKey(TShortCut shortcut, std::uint16_t& key, TShiftState& shift);
// "Ctrl+C", "Shift+Ctrl+PgDn", "" for 0.
std::string ShortCutToText(TShortCut shortcut);

// The name a form stores for a command ("ecCopy"); the decimal number when the
// command has no name.
std::string EditorCommandToCodeString(TCodeEditorCommand command);
std::optional<std::string> EditorCommandToIdent(TCodeEditorCommand command);
std::optional<TCodeEditorCommand> IdentToEditorCommand(const std::string& ident);
// Every named command in the table's order.
const std::vector<std::pair<TCodeEditorCommand, std::string>>& EditorCommandNames();

class TCodeEditKeyStrokes;

class TCodeEditKeyStroke {
 public:
  explicit TCodeEditKeyStroke(TCodeEditKeyStrokes& owner) : owner_(&owner) {}

  TCodeEditorCommand Command = ecNone;
  std::uint16_t Key = 0;
  TShiftState Shift = 0;
  std::uint16_t Key2 = 0;
  TShiftState Shift2 = 0;

  TShortCut GetShortCut() const { return ShortCut(Key, Shift); }
  TShortCut GetShortCut2() const { return ShortCut(Key2, Shift2); }
  // Raise ECodeKeyError "Shortcut already exists" when another stroke has the
  // pair already; the stroke then keeps its keys.
  void SetShortCut(TShortCut value);
  void SetShortCut2(TShortCut value);
  void Assign(const TCodeEditKeyStroke& source);
  std::string DisplayName() const;

 private:
  int Index() const;
  TCodeEditKeyStrokes* owner_;
};

class TCodeEditKeyStrokes {
 public:
  TCodeEditKeyStrokes() = default;
  TCodeEditKeyStrokes(const TCodeEditKeyStrokes& other) { Assign(other); }
  TCodeEditKeyStrokes& operator=(const TCodeEditKeyStrokes& other) {
    Assign(other);
    return *this;
  }

  TCodeEditKeyStroke& Add();
  void Assign(const TCodeEditKeyStrokes& source);
  void Clear() { items_.clear(); }
  int Count() const { return int(items_.size()); }
  TCodeEditKeyStroke& operator[](int index) { return items_[std::size_t(index)]; }
  const TCodeEditKeyStroke& operator[](int index) const { return items_[std::size_t(index)]; }

  int FindKeycode(std::uint16_t key, TShiftState shift) const;
  int FindKeycode2(std::uint16_t key, TShiftState shift, std::uint16_t key2, TShiftState shift2) const;
  int FindShortcut2(TShortCut shortcut, TShortCut shortcut2) const;
  void ResetDefaults();

 private:
  friend class TCodeEditKeyStroke;
  std::vector<TCodeEditKeyStroke> items_;
};

}  // namespace quarno
