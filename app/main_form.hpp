// The main window: tool bars, view bar, status bar, the tree and list panes
// that switch between an open archive and the local file system, the view
// pane, the main menu and the two recent lists. It drives one archive engine
// on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/command_outcome.hpp"
#include "app/job_progress.hpp"
#include "app/main_menu.hpp"
#include "app/member_sort.hpp"
#include "app/temp_folders.hpp"
#include "app/tool_bars.hpp"
#include "platform/gui/form.hpp"

class QToolButton;
class QTreeWidgetItem;

namespace quarno {

class TArkDir;
class TArkListView;
class TARKTreeView;
class TFlatHint;
class TfxMRUFileList;
class TfxSplitter;
class TfxStatusBar;
class TFormStorage;
class TShellExplorerListView;
class TShellExplorerTreeView;
class TShellFileOperation;
class TViewPane;

class TMainForm : public TForm {
  Q_OBJECT

 public:
  static constexpr const char* kIdleTitle = "Quarno 1.2 - Your favorite archiver";
  // The status line of a job the user stopped.
  static constexpr const char* kStoppedStatus = "Stopped";

  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // The archive named on the command line, opened when the window first shows.
  void SetCommandLineArchive(const std::string& name) { command_line_archive_ = name; }

  // ---- modes and commands ----
  bool ArchiveMode() const { return archive_mode_; }
  void UpdateTitle(const std::string& name, bool archive_mode);
  void EnableMenuButton(bool open);
  // Lists the archive and switches to archive mode. A file that cannot be
  // listed leaves the window as with nothing open and says why. A script is
  // run, not listed.
  void OpenArchive(const std::string& name);
  void CloseArchive();
  // The archive whose members are on show; empty while the file pane is.
  const std::string& ShownArchive() const { return shown_archive_; }
  // Lists the archive on show again, as it is now on disk (Refresh).
  void ReloadShownArchive();
  // View: the selected file-system file, or the one selected member extracted
  // to a fresh run temp folder.
  void ViewSelected();
  void SelectAll();
  void InvertSelection();
  void Up();
  void SetViewStyle(int index);
  void SetAlwaysOnTop(bool on);
  void SortMembersBy(int column);
  // The engine's selection follows the member list's.
  void MemberSelectionChanged();
  void TreeSelectionChanged();
  // The selected rows of the member list, each as the member's name inside
  // its archive (folder path + name), the archive it comes from and its place
  // in the engine's list.
  struct MemberRef {
    std::string name;  // as the engine stores it: folders end in '\'
    std::string archive;
    int index = -1;
    // The name as the user reads it, with '/' between folders.
    std::string Shown() const;
  };
  std::vector<MemberRef> SelectedMembers() const;
  // The engine selects exactly the selected rows of the member list.
  void SelectMembersInEngine();
  // The engine selects exactly these members (places in its list).
  void SelectMembersInEngine(const std::vector<int>& indexes);
  // Reloads the member list and the archive tree from the engine.
  void ReloadEngineViews();
  void SetStatusText(const std::string& text);
  bool RestorePathsOnDrop() const { return restore_paths_on_drop_; }

  // ---- the panes' mouse commands ----
  // A click on a file of the file-system list shows it in the view pane.
  void FilePaneClicked();
  // What a double-click on a file of the file-system list opens: an archive
  // in this window, anything else with the desktop's program for it.
  bool OpenFromFilePane(const std::string& path);
  // The one selected member, extracted to a fresh run temp folder and opened
  // with the desktop's program for it.
  void MemberDoubleClicked();
  // A double-click on the archive tree's top node leaves archive mode.
  void ArchiveTreeDoubleClicked(QTreeWidgetItem* node);

  // Status panel 0 runs while an operation does (its share of the bytes where
  // the engine knows them); panel 1 holds the text. The Stop button and Escape
  // stop the job until DoneStatus.
  void StartStatus(const std::string& text);
  // Ends an operation: "Done" when every step of the outcome was done, else
  // the failure stays in the status bar and a message box says what failed
  // and why; "Stopped", without a box, when the user stopped it before it was
  // done. Returns whether it was done.
  bool DoneStatus(const TCommandOutcome& outcome);
  // Whether the window has been on screen, painted, since it was first shown;
  // what it has to say about its start waits for that.
  bool FirstPaintDone() const { return first_paint_done_; }
  std::string StatusText() const;
  // What the engine said, for the outcomes of commands.
  const TEngineMessageLog& EngineLog() const { return engine_log_; }

  std::string NewRunTempFolder() { return temps_.NewRunTempFolder(); }
  TRunTempFolders& Temps() { return temps_; }

  // ---- components ----
  TArkDir& ArkDir1() { return *ark_dir_; }
  TArkListView* ArkListView1() const { return ark_list_; }
  TARKTreeView* ARKTreeView1() const { return ark_tree_; }
  TShellExplorerListView* ShellExplorerListView1() const { return shell_list_; }
  TShellExplorerTreeView* ShellExplorerTreeView1() const { return shell_tree_; }
  TViewPane* ViewPane() const { return view_pane_; }
  TfxStatusBar* StatusBar() const { return status_bar_; }
  QToolButton* StopButton() const { return stop_button_; }
  const TMainToolBars& ToolBars() const { return tool_bars_; }
  const TMainMenu& MainMenu() const { return *menu_; }
  TfxSplitter* Splitter1() const { return splitter1_; }
  TfxSplitter* Splitter2() const { return splitter2_; }
  QWidget* PanelTree() const { return panel_tree_; }
  QWidget* PanelView() const { return panel_view_; }
  TfxMRUFileList* MRUFileList1() const { return mru1_; }
  TfxMRUFileList* MRUFileList2() const { return mru2_; }
  TFormStorage* FormStorage1() const { return storage_; }
  TFlatHint* FlatHint1() const { return flat_hint_; }
  // Copies, moves, renames and deletes the archive file with the shell's
  // questions and progress.
  TShellFileOperation* ShellFileOperation1() const { return file_operation_; }

  // Lays out the tool controls and panes as a resize does.
  void FormResize();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildPanes();
  void BuildMenuCommands();
  void BuildRecentLists();
  void BuildStorage();
  void BindEngineEvents();
  void BindViewBar();
  void BindPaneEvents();
  void FormShow();
  void GetCurrentPanelsSizes();
  void ApplyFonts();
  // Runs the script file opened as an archive; the window stays as with
  // nothing open.
  void RunScriptFile(const std::string& name);
  // The status bar of an archive just opened: its member count, nothing of
  // what was on screen before.
  void ShowOpenedStatus();
  // Shows a message box or question now, or, while the window starts, once
  // it has been painted: a box standing alone before the window appears
  // belongs to nothing the user can see.
  void WhenPainted(std::function<void()> show);
  // Waits (without blocking) until the window is on screen, paints it, then
  // shows what waited for that.
  void AwaitFirstPaint(int tries_left);

  std::unique_ptr<TArkDir> ark_dir_;
  TEngineMessageLog engine_log_;
  std::unique_ptr<TJobProgress> progress_;
  TRunTempFolders temps_;
  std::unique_ptr<TMainMenu> menu_;
  TMainToolBars tool_bars_;
  TfxStatusBar* status_bar_ = nullptr;
  QToolButton* stop_button_ = nullptr;
  TFlatHint* flat_hint_ = nullptr;
  TShellFileOperation* file_operation_ = nullptr;
  QWidget* back_panel_ = nullptr;
  QWidget* panel_tree_ = nullptr;
  QWidget* panel_right_ = nullptr;
  QWidget* panel_list_ = nullptr;
  QWidget* panel_view_ = nullptr;
  TfxSplitter* splitter1_ = nullptr;
  TfxSplitter* splitter2_ = nullptr;
  TArkListView* ark_list_ = nullptr;
  TARKTreeView* ark_tree_ = nullptr;
  TShellExplorerListView* shell_list_ = nullptr;
  TShellExplorerTreeView* shell_tree_ = nullptr;
  TViewPane* view_pane_ = nullptr;
  TfxMRUFileList* mru1_ = nullptr;
  TfxMRUFileList* mru2_ = nullptr;
  TFormStorage* storage_ = nullptr;

  bool archive_mode_ = false;
  // What Refresh reads again: the engine's own archive list may be another
  // command's by then (a failed job leaves it as the job set it).
  std::string shown_archive_;
  // Which pair of panes is on show, and the member count the status bar
  // shows for the member list's selection.
  bool panes_in_archive_mode_ = false;
  std::string selection_status_;
  bool always_on_top_ = false;
  bool restore_paths_on_drop_ = false;
  bool shown_ = false;
  bool starting_ = false;  // the start-up's own work, in FormShow
  bool first_paint_done_ = false;
  std::vector<std::function<void()>> after_first_paint_;
  int view_style_ = 3;
  TMemberSortState sort_;
  std::string command_line_archive_;
  // The pane measures of the last layout.
  int tree_width_ = 0, back_width_ = 0, view_height_ = 0, back_height_ = 0;
};

}  // namespace quarno
