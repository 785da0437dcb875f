/*
 * Shows a handler's message as a GTK dialog. MessageOwner hands out one shared HostWindow whose
 * callback, ShowForHandler, turns null strings into empty ones and calls ShowMessageWindow. That
 * function writes a single line to standard error while GTK is not initialised; otherwise it opens
 * a dialog and leaves it to the response signal to destroy it.
 */
#include "shellext/filemanager/message_window.hpp"

#include <gtk/gtk.h>

#include <cstdio>

namespace quarno::filemanager {
namespace {

// Only these four bits choose the icon: 0x31 & 0xF0 gives 0x30, a warning, while 0x40 matches no
// case and becomes an info dialog.
constexpr std::uint32_t kIconMask = 0xF0;
constexpr std::uint32_t kIconError = 0x10;
constexpr std::uint32_t kIconQuestion = 0x20;
constexpr std::uint32_t kIconWarning = 0x30;

GtkMessageType MessageType(std::uint32_t style) {
  switch (style & kIconMask) {
    case kIconError:
      return GTK_MESSAGE_ERROR;
    case kIconQuestion:
      return GTK_MESSAGE_QUESTION;
    case kIconWarning:
      return GTK_MESSAGE_WARNING;
    default:
      return GTK_MESSAGE_INFO;
  }
}

// The window the user works in: the active one, else the first shown.
GtkWindow* ActiveWindow() {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* at = windows; at != nullptr && found == nullptr; at = at->next) {
    auto* window = GTK_WINDOW(at->data);
    if (gtk_window_is_active(window)) found = window;
  }
  for (GList* at = windows; at != nullptr && found == nullptr; at = at->next) {
    auto* window = GTK_WINDOW(at->data);
    if (gtk_widget_get_visible(GTK_WIDGET(window))) found = window;
  }
  // Frees the list alone; the windows in it belong to GTK, so the one found stays valid.
  g_list_free(windows);
  return found;
}

void CloseOnResponse(GtkDialog* dialog, int /*response*/, gpointer /*data*/) {
  gtk_window_destroy(GTK_WINDOW(dialog));
}

int ShowForHandler(const HostWindow* /*window*/, const char* text, const char* caption,
                   std::uint32_t style) {
  ShowMessageWindow(text != nullptr ? text : "", caption != nullptr ? caption : "", style);
  // The dialog is not waited for, so this answer is fixed and comes before the user closes it.
  return 1;
}

const HostWindow kOwner = {sizeof(HostWindow), ShowForHandler, nullptr};

}  // namespace

// The cast only fits the HWND type: the object is constant and must not be written through this
// pointer.
HWND MessageOwner() { return const_cast<HostWindow*>(&kOwner); }

void ShowMessageWindow(const std::string& text, const std::string& caption, std::uint32_t style) {
  if (!gtk_is_initialized()) {
    std::string line = "quarno-filemanager-menu: " + caption + ": ";
    for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
    std::fprintf(stderr, "%s\n", line.c_str());
    return;
  }
  // Without a line break `end` is npos, so `first` is the whole text and no secondary text is set.
  // "a\nb" gives "a" and "b".
  const size_t end = text.find('\n');
  const std::string first = text.substr(0, end);
  GtkWindow* parent = ActiveWindow();
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, parent != nullptr ? GTK_DIALOG_MODAL : GtkDialogFlags(0), MessageType(style),
      GTK_BUTTONS_OK, "%s", first.c_str());
  if (end != std::string::npos) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             text.substr(end + 1).c_str());
  }
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(CloseOnResponse), nullptr);
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace quarno::filemanager
