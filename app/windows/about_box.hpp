// The about box: the program's name, version and credits, the libraries it
// can use with their folders and versions, and facts about the machine.
#pragma once

#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "app/dialogs/dialog_base.hpp"
#include "app/windows/library_versions.hpp"
#include "app/windows/system_facts.hpp"

namespace quarno {

class TCRPanel;
class THyperLabel;

class TAboutForm : public TQuarnoDialog {
 public:
  // Shows the given facts and searches the given places; the clock gives the
  // up-time in milliseconds.
  TAboutForm(QWidget* parent, const TSystemFacts& facts, const TLibraryPlaces& places,
             std::function<std::uint64_t()> clock);

  QTabWidget* PageControl;
  QWidget* tshAbout;
  QWidget* tshSystem;
  QWidget* tshVersions;
  TCRPanel* CreditsPanel;
  THyperLabel* WebLink;
  THyperLabel* MailLink;
  QTreeWidget* lvFileVersions;
  QLabel *lblComputerName, *lblOperatingSystem, *lblWindowsVersion, *lblPlusVersionNumber,
      *lblCurrentType, *lblIdentifier, *lblTotalMemory, *lblUpTime, *lblCPU1, *lblCPU2,
      *lblCPU3, *lblCPU4, *lblRegisteredOwner, *lblRegisteredOrganisation, *lblProductId;
  QTimer Timer1;

  // The timer's tick: writes the up-time.
  void UpdateUpTime();

 private:
  void BuildAboutPage();
  void BuildSystemPage();
  void BuildVersionsPage(const TLibraryPlaces& places);
  void ShowSystemInformation(const TSystemFacts& facts);

  std::function<std::uint64_t()> clock_;
};

// What the main window's help command calls: the box with the running
// system's facts, shown through the dialog runner.
void ShowAboutBox(QWidget* owner);

}  // namespace quarno
