// One registered handler at work for one selection, as the shell drives it: its
// library loaded, an object made through the library's class factory, initialised
// with the selection, asked for its menu; later told which item was picked. The
// object is kept (and released at the end) so the pick reaches the handler that
// built the menu.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shellext/filemanager/registered_handlers.hpp"
#include "shellext/shell_interfaces.hpp"

namespace quarno::filemanager {

class HandlerMenu {
 public:
  struct Item {
    std::string text;
    std::uint16_t verb = 0;  // the item's number for InvokeCommand
    bool enabled = true;
    std::string help;  // the handler's help text for the item ("" for none)
  };

  // The handler's menu for `paths`; null when the library cannot be loaded, the
  // handler refuses the selection or offers no item (each said on standard error,
  // where the file manager keeps its own messages).
  static std::shared_ptr<HandlerMenu> Build(const RegisteredHandler& handler,
                                            const std::vector<std::string>& paths);

  HandlerMenu(const HandlerMenu&) = delete;
  HandlerMenu& operator=(const HandlerMenu&) = delete;
  ~HandlerMenu();

  const RegisteredHandler& Handler() const { return handler_; }
  // Top to bottom, as the handler laid them out.
  const std::vector<Item>& Items() const { return items_; }

  // Tells the handler that the user picked item `verb`; the handler's messages
  // go to `owner` (a HostWindow, or null). The handler's result.
  HRESULT Invoke(std::uint16_t verb, HWND owner) const;

 private:
  HandlerMenu(RegisteredHandler handler, IContextMenu* menu)
      : handler_(std::move(handler)), menu_(menu) {}

  RegisteredHandler handler_;
  IContextMenu* menu_;  // one reference, ours
  std::vector<Item> items_;
};

}  // namespace quarno::filemanager
