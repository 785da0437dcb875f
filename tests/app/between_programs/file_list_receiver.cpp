// A GTK 4 drop target that takes a drag as the desktop's file manager does:
// it reads the drop as GTK's file list as soon as the drag enters (GTK reads
// text/uri-list into it), says yes only once the list has come, and prints
// what it got:
//   over: X Y        each place it saw the drag with the list in hand
//   dropped: PATH    each file of the drop ("dropped: not a file" for an
//                    entry GTK could not make a file of)
//   dropped nothing  a drop that brought an empty list
// The window is titled quarno-file-list-receiver and fills its widget.
#include <gtk/gtk.h>

#include <cstdio>

namespace {

GSList* FilesOf(const GValue* value) {
  return value ? static_cast<GSList*>(g_value_get_boxed(value)) : nullptr;
}

GdkDragAction OnMotion(GtkDropTarget* target, double x, double y, gpointer) {
  // The file manager weighs the files to choose its answer; without them it
  // has none.
  if (!FilesOf(gtk_drop_target_get_value(target))) return static_cast<GdkDragAction>(0);
  std::printf("over: %d %d\n", static_cast<int>(x), static_cast<int>(y));
  std::fflush(stdout);
  return GDK_ACTION_COPY;
}

gboolean OnDrop(GtkDropTarget*, const GValue* value, double, double, gpointer) {
  GSList* files = FilesOf(value);
  if (!files) std::printf("dropped nothing\n");
  for (GSList* item = files; item; item = item->next) {
    if (!G_IS_FILE(item->data)) {
      std::printf("dropped: not a file\n");
      continue;
    }
    char* path = g_file_get_path(G_FILE(item->data));
    std::printf("dropped: %s\n", path ? path : "(no local path)");
    g_free(path);
  }
  std::fflush(stdout);
  return files != nullptr;
}

void OnActivate(GtkApplication* app, gpointer) {
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "quarno-file-list-receiver");
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 200);
  GtkWidget* area = gtk_label_new("drop files here");
  gtk_widget_set_hexpand(area, TRUE);
  gtk_widget_set_vexpand(area, TRUE);
  gtk_window_set_child(GTK_WINDOW(window), area);
  GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
  gtk_drop_target_set_preload(target, TRUE);
  g_signal_connect(target, "motion", G_CALLBACK(OnMotion), nullptr);
  g_signal_connect(target, "drop", G_CALLBACK(OnDrop), nullptr);
  gtk_widget_add_controller(area, GTK_EVENT_CONTROLLER(target));
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
  GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(OnActivate), nullptr);
  const int status = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  return status;
}
