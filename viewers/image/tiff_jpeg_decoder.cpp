/*
 * Turns the JPEG data of one TIFF strip at a time into grey or BGR rows, with libjpeg reading from
 * memory. DecodeInit must come first: it creates the decompressor and loads the shared tables,
 * which stay in it from strip to strip. Decode then checks a strip's header against the picture's
 * properties before copying rows out, and DecodeEnd frees the decompressor. DecodeInit and Decode
 * each arm the jump target anew, because one set by a call that has returned is no longer valid.
 */
#include "viewers/image/tiff_jpeg_decoder.hpp"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "viewers/image/graphic_errors.hpp"

namespace quarno {

// libjpeg's error exit cannot throw through its C frames: it jumps back to
// the guarded call, which raises once outside them.
struct TTIFFJPEGDecoder::State {
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  jpeg_source_mgr source{};
  std::jmp_buf jump{};
  const std::uint8_t* data = nullptr;
  std::size_t length = 0;
  // True while info holds a live decompressor; the destructor and DecodeEnd test it so that it is
  // destroyed once.
  bool created = false;
  std::vector<std::uint8_t> row;  // here, not on the guarded call's frame
};

namespace {

const JOCTET kEndOfImage[2] = {0xFF, 0xD9};

void ErrorExit(j_common_ptr info) { std::longjmp(static_cast<TTIFFJPEGDecoder::State*>(info->client_data)->jump, 1); }
void Quiet(j_common_ptr, int) {}
void NoOutput(j_common_ptr) {}

void InitSource(j_decompress_ptr info) {
  auto* s = static_cast<TTIFFJPEGDecoder::State*>(info->client_data);
  info->src->next_input_byte = s->data;
  info->src->bytes_in_buffer = s->length;
}

// Data that end early end the image.
boolean FillInput(j_decompress_ptr info) {
  // When image data run out, a made-up end marker lets libjpeg finish with filler instead of
  // suspending.
  info->src->next_input_byte = kEndOfImage;
  info->src->bytes_in_buffer = 2;
  return TRUE;
}

// A skip past the end, say 50 bytes with 10 left, lands on the end marker instead of running the
// pointer out of the buffer.
void SkipInput(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  if (static_cast<std::size_t>(count) > info->src->bytes_in_buffer) {
    FillInput(info);
    return;
  }
  info->src->next_input_byte += count;
  info->src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermSource(j_decompress_ptr) {}

void Point(TTIFFJPEGDecoder::State& s, const std::uint8_t* data, std::size_t length) {
  s.data = data;
  s.length = length;
  s.source.next_input_byte = data;
  s.source.bytes_in_buffer = length;
}

}  // namespace

TTIFFJPEGDecoder::TTIFFJPEGDecoder(const TImageProperties& Properties)
    : properties_(Properties), state_(std::make_unique<State>()) {}

TTIFFJPEGDecoder::~TTIFFJPEGDecoder() {
  if (state_->created) jpeg_destroy_decompress(&state_->info);
}

void TTIFFJPEGDecoder::DecodeInit() {
  State& s = *state_;
  s.info.err = jpeg_std_error(&s.error);
  s.error.error_exit = ErrorExit;
  s.error.emit_message = Quiet;
  s.error.output_message = NoOutput;
  s.info.client_data = &s;
  s.source.init_source = InitSource;
  s.source.fill_input_buffer = FillInput;
  s.source.skip_input_data = SkipInput;
  s.source.resync_to_restart = jpeg_resync_to_restart;
  s.source.term_source = TermSource;
  int result = JPEG_HEADER_TABLES_ONLY;
  if (setjmp(s.jump)) {
    const int code = s.error.msg_code;
    jpeg_destroy_decompress(&s.info);
    s.created = false;
    GraphicErrorEx("JPEG error #%d", {code});
  }
  jpeg_create_decompress(&s.info);
  s.created = true;
  // Has to follow jpeg_create_decompress, which zeroes the struct except for err and client_data.
  s.info.src = &s.source;
  if (!properties_.JPEGTables.empty()) {
    Point(s, properties_.JPEGTables.data(), properties_.JPEGTables.size());
    // FALSE accepts a stream without an image; one that does hold an image returns another code
    // and is refused below.
    result = jpeg_read_header(&s.info, FALSE);
  }
  if (result != JPEG_HEADER_TABLES_ONLY) CompressionError("Bogus JPEG tables field.");
}

void TTIFFJPEGDecoder::Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
                              std::int32_t PackedSize, std::int32_t UnpackedSize) {
  State& s = *state_;
  if (!s.created) return;
  const auto& p = properties_;
  const std::size_t packed = std::min<std::size_t>(Source.size(), static_cast<std::size_t>(std::max(PackedSize, 0)));
  const std::size_t unpacked = std::min<std::size_t>(Target.size(), static_cast<std::size_t>(std::max(UnpackedSize, 0)));
  if (setjmp(s.jump)) {
    const int code = s.error.msg_code;
    jpeg_abort_decompress(&s.info);
    GraphicErrorEx("JPEG error #%d", {code});
  }
  // Aborting drops the image state but keeps the loaded tables, which strips without tables of
  // their own need.
  jpeg_abort_decompress(&s.info);
  Point(s, Source.data(), packed);
  jpeg_read_header(&s.info, TRUE);
  const char* complaint = nullptr;
  const std::uint32_t strip_rows = p.RowsPerStrip.empty() ? p.Height : p.RowsPerStrip[0];
  // The last strip may be short: height 100, 16 rows per strip and current row 96 give 4. The
  // inner min stops the unsigned subtraction from wrapping.
  const std::uint32_t expected_rows = std::min(strip_rows, p.Height - std::min(p.CurrentRow, p.Height));
  const bool grey = p.SamplesPerPixel == 1;
  const int h = p.YCbCrSubsampling.size() == 2 && p.ColorScheme == csYCbCr ? p.YCbCrSubsampling[0] : 1;
  const int v = p.YCbCrSubsampling.size() == 2 && p.ColorScheme == csYCbCr ? p.YCbCrSubsampling[1] : 1;
  if (s.info.image_width != p.Width || s.info.image_height != expected_rows) {
    complaint = "Improper JPEG strip/tile size.";
  } else if (s.info.num_components != p.SamplesPerPixel || (s.info.num_components != 1 && s.info.num_components != 3)) {
    complaint = "Improper JPEG component count.";
  } else if (s.info.data_precision != p.BitsPerSample) {
    complaint = "Improper JPEG data precision.";
  } else if (s.info.comp_info[0].h_samp_factor != h || s.info.comp_info[0].v_samp_factor != v) {
    complaint = "Improper JPEG sampling factors.";
  } else {
    for (int c = 1; c < s.info.num_components; ++c)
      if (s.info.comp_info[c].h_samp_factor != 1 || s.info.comp_info[c].v_samp_factor != 1)
        complaint = "Improper JPEG sampling factors.";
  }
  // The zero test comes first to guard the modulo here and the division below.
  if (!complaint && (RowSize == 0 || unpacked % RowSize != 0)) complaint = "Fractional JPEG scanline unsupported.";
  if (complaint) {
    jpeg_abort_decompress(&s.info);
    CompressionError(complaint);
  }
  // The picture's colour scheme overrides what libjpeg guessed from the stream; both settings must
  // be in place before jpeg_start_decompress.
  s.info.jpeg_color_space = grey ? JCS_GRAYSCALE : p.ColorScheme == csYCbCr ? JCS_YCbCr : JCS_RGB;
  s.info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_start_decompress(&s.info);
  // A jump out of libjpeg runs no destructors, so a local vector could leak.
  std::vector<std::uint8_t>& row = s.row;
  row.resize(std::size_t{s.info.output_width} * s.info.output_components);
  const auto rows = static_cast<std::uint32_t>(unpacked / RowSize);
  for (std::uint32_t i = 0; i < rows && s.info.output_scanline < s.info.output_height; ++i) {
    JSAMPROW rows_out[] = {row.data()};
    if (jpeg_read_scanlines(&s.info, rows_out, 1) != 1) break;
    std::copy_n(row.data(), std::min<std::size_t>(row.size(), RowSize), Target.data() + std::size_t{i} * RowSize);
  }
  // Abort rather than finish, since finishing raises an error when Target had room for fewer rows
  // than the image.
  jpeg_abort_decompress(&s.info);
}

void TTIFFJPEGDecoder::DecodeEnd() {
  if (state_->created) jpeg_destroy_decompress(&state_->info);
  state_->created = false;
}

}  // namespace quarno
