// The Edit menu's clipboard, delete and rename commands in file-system mode,
// acting on the focused pane (the list or the tree), and the menu's item
// states as it opens.
#pragma once

namespace quarno {

class TMainForm;

enum class EditAction { kCut, kCopy, kPaste, kDelete, kRename };

void RunEditAction(TMainForm& window, EditAction action);
// Sets the items of the Edit menu for the focused pane; nothing changes when
// neither pane has the focus.
void UpdateEditMenu(TMainForm& window);

}  // namespace quarno
