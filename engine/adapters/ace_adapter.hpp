// The engine's back-end for ACE archives: lists through TAceArchive over
// "unace.dll", tests and extracts through "UnAceV2.Dll", answers that
// library's callbacks through the engine's events and the message-box seam,
// and turns the libraries' result codes into messages.
#pragma once

#include <memory>
#include <string>

#include "engine/adapter_registry.hpp"
#include "engine/ark_dir.hpp"
#include "formats/ace/ace_archive.hpp"

namespace quarno {

class TAceAdapter : public TArchiveAdapter {
 public:
  explicit TAceAdapter(TArkDir& engine) : engine_(engine) {}
  ~TAceAdapter() override;
  bool Run(TArkDir& engine, OperationType operation) override;

  // The texts of the second library's result codes ("" for unknown codes).
  static std::string ResultText(int code);
  // The texts of the listing component's error codes.
  static std::string ListErrorText(int code);

 private:
  void Prepare();
  bool List();
  bool Extract();
  bool Test();
  // The pending message, then the result's own text.
  void Report(int result);

  // The second library's callbacks; they reach the adapter in charge.
  static int InfoCallback(AceCallbackRecord* record);
  static int ErrorCallback(AceCallbackRecord* record);
  static int RequestCallback(AceCallbackRecord* record);
  static int StateCallback(AceCallbackRecord* record);

  TArkDir& engine_;
  std::unique_ptr<TAceArchive> ace_;
  std::string current_archive_;
  int progress_calls_ = 0;
  // Why the second library could not be loaded or set up ("" when it was).
  std::string preparation_failure_;
  AceInitDllRecord init_{};
  char comment_[8192] = {};
};

}  // namespace quarno
