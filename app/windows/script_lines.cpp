/*
 * Supplies the fixed table from which the script editor fills its Action menu: BuildMenus walks it
 * in order, makes a submenu for each run of equal group names, and has the chosen row's line
 * appended to the script unchanged.
 */
#include "app/windows/script_lines.hpp"

namespace quarno {

// Returns the same table on every call, so callers may keep the reference and the character
// pointers inside it while the program runs. There is nothing to free.
const std::vector<TScriptInsertion>& ScriptInsertions() {
  // Keep the rows of a group together, because a group name that came back later would get a
  // second submenu. Captions should differ within a group and contain no slash, since
  // TScriptForm::Item splits its path at slashes and takes the last match. The lines are raw
  // strings, so backslashes and quotes stand as typed, but a closing parenthesis directly followed
  // by a quote would end the string early. The editor reads them as UTF-8.
  static const std::vector<TScriptInsertion> table = {
      {"Archives", "New", R"(NEW "C:\xyz.zip" //Creates new archive)"},
      {"Archives", "Open", R"(OPEN "C:\xyz.zip" //Open (create) archive)"},
      {"Archives", "Close", R"(CLOSE //Close opened archive)"},
      {"Archives", "Extract", R"(EXTR "*.*" "C:\" //Extract)"},
      {"Archives", "Add", R"(ADD "C:\*.zip" //Add)"},
      {"Archives", "Start Adding", R"(DOADD //Start adding after ADD command)"},
      {"Archives", "Delete", R"(DEL "123.zip" //Delete file from archive)"},
      {"Archives", "Rename", R"(REN "123.zip" "456.zip" //Rename file (zip only))"},
      {"Archives", "Rename Folder", R"(RENDIR "" "Backup" //Rename whole dir (zip only))"},
      {"Archives", "Password", R"(PASSWORD "secret" //Password for add or extract)"},
      {"Options", "Extract Restore Folders", R"(USEEXTRPATH "ON" //Use path in extract)"},
      {"Options", "Add Save Folders", R"(USEADDPATH "ON" //Use path in add)"},
      {"Options", "Add Subfolders", R"(USESUBDIR "OFF" //Add subdir contents)"},
      {"Files and Folders", "Run or Open File", R"(RUNFILE "C:\test.zip" //Run or open a file)"},
      {"Files and Folders", "Move File",
       R"(MOVEFILE "C:\test.zip" "C:\temp\test.zip" //Move a file)"},
      {"Files and Folders", "Rename File",
       R"(RENFILE "C:\test.zip" "C:\temp\test.zip" //Rename a file)"},
      {"Files and Folders", "Delete File",
       R"(DELFILE "C:\test.zip" "C:\temp\test.zip" //Delete a file)"},
      {"Miscellaneous", "Backup Registry",
       R"(BACKUPREG "HKEY_CLASSES_ROOT" "rootpath\whatever" "keyname" "C:\backup.reg" //Backup registry)"},
      {"Miscellaneous", "Export to TXT", R"(TXTFLIST "C:\123.txt" //Create filelist)"},
      {"Miscellaneous", "Export to HTML", R"(HTMFLIST "C:\123.htm" //Create filelist)"},
      {"Miscellaneous", "Export to CSV", R"(CSVFLIST "C:\123.htm" //Create filelist)"},
      {"Miscellaneous", "Span", R"(SPAN "C:\source.zip" "a:\target.zip" "1024000" //Cut any file)"},
      {"Miscellaneous", "Message", R"(MSG "Your message" //Show up ur message)"},
      {"Miscellaneous", "Close Quarno", R"(CLOSEARC //Close Quarno)"},
      {"Miscellaneous", "Syncronise", R"(SYNC "C:\test.txt" //Update if it's newer)"},
      {"Miscellaneous", "Batch Add", R"(BATCHADD "C:\test.txt" "C:\test.zip" //Add file then close)"},
      {"Miscellaneous", "Email", R"(EMAIL "someone@example.org" //E-mail archives)"},
      {"Miscellaneous", "Convert",
       R"(CONVERT "C:\abc.zip" "C:\abc.cab" "secret"//Convert souce to target format)"},
      {"Variables", "Temp Folder", R"(%TEMP%\ //Temp directory)"},
      {"Variables", "Windows Folder", R"(%WINDOWS%\ //Windows directory)"},
      {"Variables", "Desktop Folder", R"(%DESKTOP%\ //Desktop directory)"},
      {"Variables", "Archive Folder", R"(%ARCHIVE%\ //Archive directory)"},
  };
  return table;
}

}  // namespace quarno
