// TCabinetWriter: makes cabinet files through the cabinet library's
// compression interface. Open a cabinet, add files, flush, close.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "formats/cabinet/cabinet_interface.hpp"

namespace quarno {

class TCabinetWriter;

using TCabinetStatusEvent =
    std::function<void(TCabinetWriter* Sender, std::uint32_t Value1, std::uint32_t Value2)>;
// May give the next cabinet's file name and clear Abort to go on.
using TCabinetNextCabinetEvent = std::function<void(TCabinetWriter* Sender, int CabinetNumber,
                                                    std::string& NewCabinetName, bool& Abort)>;
using TCabinetFilePlacedEvent =
    std::function<void(TCabinetWriter* Sender, const CabinetParameters& Parameters,
                       const std::string& FileName, std::int64_t FileSize, bool Continuation,
                       bool& Abort)>;
// Opens the source file itself (Handle) and tells its DOS date, time and
// attributes; Handle -1 with Error set when it cannot.
using TCabinetOpenInfoEvent = std::function<void(
    TCabinetWriter* Sender, const std::string& FileName, std::uint16_t& Date, std::uint16_t& Time,
    std::uint16_t& Attributes, CabHandle& Handle, int& Error)>;
// Something the library wants said that is no failure (a compression written
// differently from what was asked); once per cabinet.
using TCabinetNoteEvent = std::function<void(TCabinetWriter* Sender, const std::string& Text)>;
using TCabinetTempFileEvent =
    std::function<void(TCabinetWriter* Sender, std::string& TempName, bool& Success)>;

// A compression value with an LZX window (15..21).
std::uint32_t MakeLzxCompression(int window);
// The library's compression type for a compression value: the type in the low
// byte; Quantum's level (third byte) and memory (fourth byte) go to bits 4-7
// and 8-12; LZX's window (second byte) stays in bits 8-12.
std::uint16_t CompressionTypeOf(std::uint32_t compression);

class TCabinetWriter : public TCabinetInterface {
 public:
  TCabinetWriter() = default;
  ~TCabinetWriter() override;

  bool FailOnIncompressible = true;
  // Take attributes, date and time from the source files.
  bool FileSupport = true;

  TCabinetStatusEvent OnFileStatus;
  TCabinetStatusEvent OnFolderStatus;
  TCabinetStatusEvent OnCabinetStatus;
  TCabinetNextCabinetEvent OnGetNextCabinet;
  TCabinetFilePlacedEvent OnFilePlacedEvent;
  TCabinetOpenInfoEvent OnGetOpenInfo;
  TCabinetTempFileEvent OnGetTempFile;
  // Set before Open; without it the library says its notes on standard error.
  TCabinetNoteEvent OnNote;

  // Starts a cabinet (closing one still open). Names longer than 255
  // characters raise ECabinetError.
  void Open(const std::string& cabinet_name, const std::string& disk_name,
            std::uint32_t maximum_size, std::uint32_t folder_threshold, int set_id);
  void AddFile(const std::string& source_file, const std::string& name_in_cabinet,
               std::uint32_t compression, bool execute);
  void FlushCabinet(bool get_next_cabinet);
  void Close();
  bool IsOpen() const { return context_ != nullptr; }

 protected:
  CabinetSide Side() const override { return CabinetSide::kWriting; }

 private:
  static CabHandle CallOpen(const char* name, int flags, int share, int* error, void* self);
  static unsigned CallRead(CabHandle file, void* buffer, unsigned count, int* error, void* self);
  static unsigned CallWrite(CabHandle file, const void* buffer, unsigned count, int* error,
                            void* self);
  static int CallClose(CabHandle file, int* error, void* self);
  static std::int64_t CallSeek(CabHandle file, std::int64_t distance, int origin, int* error,
                               void* self);
  static int CallDelete(const char* name, int* error, void* self);
  static bool CallGetTempFile(char* buffer, int size, void* self);
  static int CallFilePlaced(CabinetParameters* parameters, const char* file_name,
                            std::int64_t size, bool continuation, void* self);
  static bool CallGetNextCabinet(CabinetParameters* parameters, std::uint32_t previous_size,
                                 void* self);
  static std::int64_t CallStatus(unsigned type, std::uint32_t value1, std::uint32_t value2,
                                 void* self);
  static void CallNote(const char* text, void* self);
  static CabHandle CallGetOpenInfo(const char* name, std::uint16_t* date, std::uint16_t* time,
                                   std::uint16_t* attributes, int* error, void* self);

  FciHandle context_ = nullptr;
  CabinetParameters parameters_;
};

}  // namespace quarno
