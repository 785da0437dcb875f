/*
 * Points a window's file-system list at a folder and selects the rows whose bare file name the
 * caller's predicate accepts.
 */
#include "tests/app/main_form_fixture.hpp"

#include <QItemSelectionModel>

#include "shell/shell_explorer_list_view.hpp"
#include "shell/shell_item_data.hpp"

namespace quarno::testing {

void MainFormTest::SelectInFilePane(TMainForm& window, const std::string& folder,
                                    const std::function<bool(const std::string& name)>& wanted) {
  TShellExplorerListView* list = window.ShellExplorerListView1();
  list->SetDirectory(folder);
  list->FetchAllItems();
  // The selecting below only adds rows, so any selection left here would survive alongside the
  // wanted ones.
  list->ClearSelection();
  for (int row = 0; row < list->ItemList.Count(); ++row) {
    // The predicate sees the last path component only: "/tmp/pick/one.txt" is tested as "one.txt".
    if (wanted(std::filesystem::path(list->ItemList.GetItem(row)->GetPath()).filename().string())) {
      list->selectionModel()->select(list->model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
}

}  // namespace quarno::testing
