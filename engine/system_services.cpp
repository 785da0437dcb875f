/*
 * Fills the engine's empty service hooks with small lambdas that forward to the file-opening,
 * association and install-monitor routines. Each hook is tested before it is set, so the first
 * module to fill it wins and a second call replaces none of them. Where a lambda catches an
 * exception, the engine sees a plain false or the user sees a message instead.
 */
#include "engine/system_services.hpp"

#include "engine/associations.hpp"
#include "engine/conversion.hpp"
#include "engine/engine_services.hpp"
#include "engine/install_monitor.hpp"
#include "engine/open_file.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/message_box.hpp"

namespace quarno {

void InstallSystemServices() {
  InstallArchiveToolServices();
  TEngineServices& services = EngineServices();
  if (!services.OpenFolder) {
    services.OpenFolder = [](TArkDir& engine, const std::string& folder) {
      return OpenFolderWithTool(engine, folder);
    };
  }
  if (!services.OpenFile) {
    services.OpenFile = [](TArkDir& engine, const std::string& file,
                           const std::string& parameters) {
      return OpenFileWithTool(engine, file, parameters);
    };
  }
  if (!services.IsRegisteredFileType) {
    services.IsRegisteredFileType = [](const std::string& extension) {
      // Both ".zip" and "zip" are looked up as "zip"; no more than one leading dot is dropped.
      const std::string bare =
          !extension.empty() && extension[0] == '.' ? extension.substr(1) : extension;
      try {
        return !GetExtFileType(bare).empty();
      } catch (const ERegistryException&) {
        return false;
      }
    };
  }
  if (!services.StartInstallMonitor) services.StartInstallMonitor = [] { StartInstallMonitor(); };
  if (!services.FinishInstallMonitor) {
    services.FinishInstallMonitor = [](const std::string& log_file) {
      try {
        FinishInstallMonitor(log_file);
      } catch (const Exception& e) {
        // The log could not be saved, so the monitor is stopped first; the exception goes no
        // further than the message.
        StopInstallMonitor();
        MessageDlg("Cannot save the install log: " + e.Message(), mtError, TMsgDlgButtons{mbOK});
      }
    };
  }
}

}  // namespace quarno
