/*
 * Decodes a JPEG held in memory row by row through libjpeg and turns the library's fatal errors
 * into exceptions. The constructor installs the error hooks and reads the header, Start fixes the
 * output format and begins decoding, and ReadRow then yields one row a call. They share State,
 * whose jump buffer each of them sets again before calling the library, because jumping into a
 * function that has already returned is undefined.
 */
#include "viewers/image/jpeg_binding.hpp"

#include <csetjmp>
#include <cstdio>
#include <string>

#include <jpeglib.h>

#include "viewers/image/bitmap_data.hpp"
#include "viewers/image/graphic_errors.hpp"

namespace quarno {

// The error exit cannot throw through the library's C frames: it jumps back
// to the guarded call, which raises once it is outside them.
struct TJPEGDecompressor::State {
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  std::jmp_buf jump{};
  bool created = false;
  bool started = false;
};

namespace {

struct ErrorManager {
  static void ErrorExit(j_common_ptr info) {
    auto* state = static_cast<TJPEGDecompressor::State*>(info->client_data);
    // libjpeg stores msg_code before calling the error exit, so the guarded call can still read
    // the code after the jump.
    std::longjmp(state->jump, 1);
  }
  // The library's default hook counts warnings; this one drops them, so damage that libjpeg can
  // recover from passes without a signal.
  static void EmitMessage(j_common_ptr, int) {}
  static void OutputMessage(j_common_ptr) {}
  static void FormatMessage(j_common_ptr, char*) {}
  static void Reset(j_common_ptr info) {
    info->err->msg_code = 0;
    info->err->num_warnings = 0;
  }
};

[[noreturn]] void RaiseJpegError(int code) { GraphicErrorEx("JPEG error #%d", {code}); }

}  // namespace

TJPEGDecompressor::TJPEGDecompressor(std::span<const std::uint8_t> data) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.info.err = jpeg_std_error(&s.error);
  s.error.error_exit = ErrorManager::ErrorExit;
  s.error.emit_message = ErrorManager::EmitMessage;
  s.error.output_message = ErrorManager::OutputMessage;
  s.error.format_message = ErrorManager::FormatMessage;
  s.error.reset_error_mgr = ErrorManager::Reset;
  // Set before jpeg_create_decompress, which keeps err and client_data while zeroing the rest; an
  // error inside that call already needs both.
  s.info.client_data = &s;
  // setjmp answers 0 at first and 1 after a jump. A constructor that throws gets no destructor
  // call, so the decompressor is destroyed here, if it was created. The flag lives in State, not
  // in a local, so its value survives the jump.
  if (setjmp(s.jump)) {
    const int code = s.error.msg_code;
    if (s.created) jpeg_destroy_decompress(&s.info);
    s.created = false;
    RaiseJpegError(code);
  }
  jpeg_create_decompress(&s.info);
  s.created = true;
  // libjpeg reads straight from these bytes without copying them, so the caller's data must
  // outlive the last ReadRow.
  jpeg_mem_src(&s.info, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&s.info, TRUE);
}

TJPEGDecompressor::~TJPEGDecompressor() {
  if (state_->created) jpeg_destroy_decompress(&state_->info);
}

std::uint32_t TJPEGDecompressor::Width() const { return state_->info.image_width; }
std::uint32_t TJPEGDecompressor::Height() const { return state_->info.image_height; }

void TJPEGDecompressor::Start() {
  State& s = *state_;
  // The header's size decides the allocations that follow: refuse it first.
  if (std::uint64_t{Width()} * Height() > TBitmapData::kMaxPixels) GraphicErrorEx(gesInvalidImage, {"JPEG"});
  // No cleanup is needed on this path: the object is complete by now, and its destructor releases
  // the decompressor.
  if (setjmp(s.jump)) RaiseJpegError(s.error.msg_code);
  // jpeg_read_header picks a default colour space, so this choice must come after it and before
  // decompression starts.
  s.info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&s.info);
  s.started = true;
}

bool TJPEGDecompressor::ReadRow(std::span<std::uint8_t> row) {
  State& s = *state_;
  // Before a successful Start this answers false, just as it does after the last row.
  if (!s.started || s.info.output_scanline >= s.info.output_height) return false;
  // The library gets a bare pointer without a length, so the size is checked first: a row of 100
  // pixels needs 300 bytes.
  if (row.size() < std::size_t{s.info.output_width} * 3) GraphicError("JPEG row buffer too small.");
  if (setjmp(s.jump)) RaiseJpegError(s.error.msg_code);
  JSAMPROW rows[] = {row.data()};
  return jpeg_read_scanlines(&s.info, rows, 1) == 1;
}

}  // namespace quarno
