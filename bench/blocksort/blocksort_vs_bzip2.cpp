// Times the block-sorting codec against libbz2 at -9 and -4 and zlib at -6 on
// text, binary, random, periodic and all-zero inputs, in one run. Each codec
// and input runs in a child process of its own so its peak memory can be read
// apart from the others'. Prints size, compress and expand MB/s and peak
// memory, and the same as ratios to bzip2 -9 (speed ratio above 1: faster
// than bzip2 -9; size and memory ratio below 1: smaller). Also prints the
// slowest single block of our codec, compressing and expanding (with
// --rounds, the least of the rounds).
#include <bzlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "formats/blocksort/block_codec.hpp"

namespace fs = std::filesystem;
using quarno::kBlockSize;
using quarno::kDataBlockHeaderSize;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

struct Input {
  std::string name;
  Bytes data;
};

// Concatenates the regular files under `root` whose names pass `keep`, in name
// order, up to `limit` bytes.
Bytes Gather(const fs::path& root, size_t limit, const std::function<bool(const fs::path&)>& keep) {
  // Errors go into ec instead of being thrown, so a folder that cannot be walked ends the search
  // with the files found so far.
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       it != end; it.increment(ec)) {
    if (ec) break;
    // is_regular_file follows links, so links need their own test; otherwise a program linked
    // under several names would be counted several times.
    if (it->is_regular_file(ec) && !it->is_symlink(ec) && keep(it->path())) files.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes the same tree give the same bytes on each run.
  std::sort(files.begin(), files.end());
  Bytes out;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    Bytes chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out.insert(out.end(), chunk.begin(), chunk.end());
    // Files are read whole, so the total may pass the limit by part of the last file; the resize
    // below cuts that off.
    if (out.size() >= limit) break;
  }
  if (out.size() > limit) out.resize(limit);
  return out;
}

// Takes the file whole: the --mb limit does not apply to a file named by --text or --binary.
Bytes ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", name.c_str());
    std::exit(2);
  }
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---- the codecs ------------------------------------------------------------

struct Codec {
  std::string name;
  std::function<Bytes(const Bytes&)> compress;
  // The second argument is the original length. The libraries' buffer calls need it to size their
  // output; our codec only reserves room with it.
  std::function<Bytes(const Bytes&, size_t)> expand;
};

// Slowest block in seconds over every run in the current process. A forked child updates its own
// copy, so the values reach the parent only inside Result.
double g_worst_compress_block = 0;
double g_worst_expand_block = 0;

// Cuts the input into blocks of kBlockSize and lets the compressor append each one to the same
// buffer. With 409,600-byte blocks, 1,000,000 bytes become two full blocks and one of 180,800.
Bytes OursCompress(const Bytes& in) {
  quarno::TCompressor compressor;
  Bytes out;
  // Room for some growth up front, so that reallocations do not add to the time and the peak
  // memory.
  out.reserve(in.size() + in.size() / 8 + 64);
  for (size_t pos = 0; pos < in.size(); pos += kBlockSize) {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kBlockSize, in.size() - pos));
    const auto t0 = Clock::now();
    compressor.CompressBlock(in.data() + pos, n, out);
    g_worst_compress_block = std::max(g_worst_compress_block,
                                      std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return out;
}

// Walks the records one after another: a header, then CompressedLength bytes of stream. There is
// no end mark, so the lengths must lead exactly to the end of the input.
Bytes OursExpand(const Bytes& in, size_t raw_size) {
  quarno::TExpander expander;
  Bytes out, block;
  out.reserve(raw_size);
  size_t pos = 0;
  while (pos < in.size()) {
    quarno::TDataBlockHeader header;
    header.Load(in.data() + pos);
    // Only the expansion of the block is timed here; loading the header and copying the result
    // into the output count in the overall speed alone.
    const auto t0 = Clock::now();
    if (!expander.ExpandBlock(header, in.data() + pos + kDataBlockHeaderSize, block)) {
      std::fprintf(stderr, "CRC mismatch\n");
      std::exit(3);
    }
    g_worst_expand_block = std::max(g_worst_expand_block,
                                    std::chrono::duration<double>(Clock::now() - t0).count());
    out.insert(out.end(), block.begin(), block.end());
    pos += kDataBlockHeaderSize + header.CompressedLength;
  }
  return out;
}

Codec Bzip2(int level) {
  return {"bzip2 -" + std::to_string(level),
          [level](const Bytes& in) {
            // Input that does not compress grows a little, hence the extra 1% and 600 bytes:
            // 8,388,608 bytes get a buffer of 8,473,094. The call takes size as the capacity and
            // leaves the real length in it.
            unsigned int size = static_cast<unsigned>(in.size() + in.size() / 100 + 600);
            Bytes out(size);
            if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                         const_cast<char*>(reinterpret_cast<const char*>(in.data())),
                                         static_cast<unsigned>(in.size()), level, 0, 0) != BZ_OK)
              std::exit(4);
            out.resize(size);
            return out;
          },
          [](const Bytes& in, size_t raw) {
            Bytes out(raw);
            // The capacity is exactly the original length, so a stream that expands to more than
            // that fails instead of being cut short.
            unsigned int size = static_cast<unsigned>(raw);
            if (BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
                                           const_cast<char*>(reinterpret_cast<const char*>(in.data())),
                                           static_cast<unsigned>(in.size()), 0, 0) != BZ_OK)
              std::exit(4);
            out.resize(size);
            return out;
          }};
}

Codec Zlib(int level) {
  return {"zlib -" + std::to_string(level),
          [level](const Bytes& in) {
            // compressBound gives the worst case for this length, so input that does not compress
            // still fits; compress2 then replaces size with the length written.
            uLongf size = compressBound(in.size());
            Bytes out(size);
            if (compress2(out.data(), &size, in.data(), in.size(), level) != Z_OK) std::exit(4);
            out.resize(size);
            return out;
          },
          [](const Bytes& in, size_t raw) {
            Bytes out(raw);
            uLongf size = raw;
            if (uncompress(out.data(), &size, in.data(), in.size()) != Z_OK) std::exit(4);
            out.resize(size);
            return out;
          }};
}

// ---- measuring -----------------------------------------------------------------

struct Result {
  // The child sends this struct through the pipe as raw bytes, so it may hold only plain values: a
  // string or vector member would arrive as a pointer into the child's memory.
  double size = 0;         // compressed bytes
  double compress = 0;     // MB/s
  double expand = 0;       // MB/s
  double memory_mb = 0;    // peak resident memory the work added
  double worst_compress_block = 0;
  double worst_expand_block = 0;
  // 1 when expanding gave the input back, 0 when it did not, -1 when the child ended without
  // sending a full result.
  int ok = 0;
};

// Reads the peak resident size from Linux's status file. The number follows the six characters of
// "VmHWM:", and atol skips the blanks before it and stops at the unit. Without such a line the
// result is 0.
long HighWaterKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

void ResetHighWater() {
  // Writing 5 lowers the recorded peak to what the process holds now, so that the base read
  // afterwards leaves out earlier peaks.
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Forks a child that runs the codec and sends its Result back through a pipe. The child gets the
// input through fork without a copy being made, and its memory and block times start apart from
// those of other codecs.
Result MeasureInChild(const Codec& codec, const Input& input, int runs) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(5);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Result r;
    const double mb = static_cast<double>(input.data.size()) / 1e6;
    ResetHighWater();
    const long base = HighWaterKb();
    double best_c = 1e9, best_e = 1e9;
    Bytes packed, restored;
    for (int i = 0; i < runs; ++i) {
      auto t0 = Clock::now();
      packed = codec.compress(input.data);
      best_c = std::min(best_c, std::chrono::duration<double>(Clock::now() - t0).count());
      t0 = Clock::now();
      restored = codec.expand(packed, input.data.size());
      best_e = std::min(best_e, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    // The growth covers the packed and restored buffers as well as the codec's working memory.
    // From the second run on, the previous buffers are still held while new ones are built.
    r.memory_mb = static_cast<double>(HighWaterKb() - base) / 1024.0;
    r.size = static_cast<double>(packed.size());
    r.compress = mb / best_c;
    r.expand = mb / best_e;
    // Compared after the timing and the memory reading, so the check adds to neither; it covers
    // the last run's output.
    r.ok = restored == input.data;
    r.worst_compress_block = g_worst_compress_block;
    r.worst_expand_block = g_worst_expand_block;
    if (write(fds[1], &r, sizeof r) != sizeof r) _exit(6);
    // _exit leaves the stdio buffers alone. A normal exit would flush the child's copy of table
    // text the parent has not written yet, and print it twice.
    _exit(0);
  }
  // The parent must drop its write end before reading; otherwise a child that dies without writing
  // would leave the read waiting forever instead of ending it.
  close(fds[1]);
  Result r;
  if (read(fds[0], &r, sizeof r) != sizeof r) r.ok = -1;
  close(fds[0]);
  int status = 0;
  // Waiting here also keeps the children from overlapping, so one measurement does not slow the
  // next.
  waitpid(pid, &status, 0);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  size_t mb = 8;
  int runs = 3;
  int rounds = 1;
  std::string text_file, binary_file, only, listed;
  // Options are read as pairs of name and value. A last name without a value is ignored: "--mb 4
  // --runs" sets mb and leaves runs at 3.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--mb") mb = std::strtoul(argv[i + 1], nullptr, 10);
    else if (opt == "--runs") runs = std::atoi(argv[i + 1]);
    else if (opt == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (opt == "--text") text_file = argv[i + 1];
    else if (opt == "--binary") binary_file = argv[i + 1];
    else if (opt == "--only") only = argv[i + 1];  // one input, our codec alone (profiling)
    else if (opt == "--inputs") listed = "," + std::string(argv[i + 1]) + ",";  // e.g. text,random
  }
  // This megabyte is 1,048,576 bytes, while speeds and printed sizes count 1,000,000, so a
  // generated input at the default 8 shows as 8.4 MB.
  const size_t limit = mb << 20;

  std::vector<Input> inputs;
  // The commas around both list and name make only whole names match: in ",text,random," the name
  // "text" is found, but "tex" would not be.
  auto wanted = [&](const char* name) {
    return (only.empty() || only == name) &&
           (listed.empty() || listed.find("," + std::string(name) + ",") != std::string::npos);
  };
  if (wanted("text"))
    inputs.push_back({"text", text_file.empty()
                                  ? Gather("/usr/include", limit,
                                           [](const fs::path& p) {
                                             const auto e = p.extension();
                                             return e == ".h" || e == ".hpp";
                                           })
                                  : ReadFile(text_file)});
  if (wanted("binary"))
    inputs.push_back({"binary", binary_file.empty()
                                    ? Gather("/usr/bin", limit, [](const fs::path&) { return true; })
                                    : ReadFile(binary_file)});
  // The fixed seed repeats the inputs from run to run. The random and periodic inputs draw from
  // the same generator, so the periodic bytes also depend on whether the random input was made
  // first and how long it was.
  std::mt19937 rng(7);
  if (wanted("random")) {
    Bytes random(limit);
    for (auto& b : random) b = static_cast<uint8_t>(rng());
    inputs.push_back({"random", random});
  }
  if (wanted("periodic")) {
    Bytes period(limit);
    Bytes unit(997);
    for (auto& b : unit) b = static_cast<uint8_t>(rng());
    // Repeats 997 random bytes, so byte 997 equals byte 0. Positions 997 apart then agree up to
    // the end of the block, which makes the sorter compare long equal stretches.
    for (size_t i = 0; i < limit; ++i) period[i] = unit[i % unit.size()];
    inputs.push_back({"periodic", period});
  }
  if (wanted("zeros")) inputs.push_back({"zeros", Bytes(limit, 0)});

  // The order matters: the table takes index 1 as the baseline of its ratios and prints the
  // slowest block for index 0.
  const std::vector<Codec> codecs = {
      {"blocksort", OursCompress, OursExpand}, Bzip2(9), Bzip2(4), Zlib(6)};
  // Works in this process without a fork, so a profiler sees the codec directly. Compressing and
  // expanding have separate loops, and the expanded bytes are checked only by the blocks' CRC.
  if (!only.empty()) {
    if (inputs.empty()) return 1;
    const double mb = static_cast<double>(inputs[0].data.size()) / 1e6;
    double best_c = 1e9, best_e = 1e9;
    Bytes packed;
    for (int i = 0; i < runs; ++i) {
      const auto t0 = Clock::now();
      packed = OursCompress(inputs[0].data);
      best_c = std::min(best_c, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    for (int i = 0; i < runs; ++i) {
      const auto t0 = Clock::now();
      OursExpand(packed, inputs[0].data.size());
      best_e = std::min(best_e, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::printf("%s: compress %.2f MB/s, expand %.2f MB/s (best of %d)\n", inputs[0].name.c_str(),
                mb / best_c, mb / best_e, runs);
    return 0;
  }

  std::printf("%-9s %-10s %11s %9s %9s %8s | %6s %6s %6s %6s | %s\n", "input", "codec", "size",
              "comp MB/s", "exp MB/s", "peak MB", "size", "comp", "exp", "mem", "slowest block c/e");
  for (const Input& input : inputs) {
    // Rounds take turns over the codecs and keep each one's best speeds, so
    // a spell of load on a shared machine does not fall on one codec alone.
    std::vector<Result> results(codecs.size());
    for (int round = 0; round < rounds; ++round) {
      for (size_t c = 0; c < codecs.size(); ++c) {
        const Result r = MeasureInChild(codecs[c], input, runs);
        Result& best = results[c];
        if (round == 0) {
          // The first round fills every field, because a minimum taken against the default 0 would
          // stay 0. Size and memory keep this round's values.
          best = r;
          continue;
        }
        best.compress = std::max(best.compress, r.compress);
        best.expand = std::max(best.expand, r.expand);
        best.worst_compress_block = std::min(best.worst_compress_block, r.worst_compress_block);
        best.worst_expand_block = std::min(best.worst_expand_block, r.worst_expand_block);
        // The first failure sticks: 1 followed by -1 gives -1, and a later 1 does not change it.
        best.ok = best.ok == 1 && r.ok == 1 ? 1 : (best.ok != 1 ? best.ok : r.ok);
      }
    }
    const Result& bz9 = results[1];
    for (size_t c = 0; c < codecs.size(); ++c) {
      const Result& r = results[c];
      // The columns after the bar are ratios to bzip2 -9, whose own row shows 1 for size and
      // speed. The memory ratio prints as 0 when the baseline showed no growth to divide by.
      std::printf("%-9s %-10s %11.0f %9.2f %9.2f %8.1f | %6.3f %6.2f %6.2f %6.2f |", input.name.c_str(),
                  codecs[c].name.c_str(), r.size, r.compress, r.expand, r.memory_mb,
                  r.size / bz9.size, r.compress / bz9.compress, r.expand / bz9.expand,
                  bz9.memory_mb > 0 ? r.memory_mb / bz9.memory_mb : 0.0);
      // Only our codec records block times; for the libraries these fields stay 0.
      if (c == 0) std::printf(" %.3f s / %.3f s", r.worst_compress_block, r.worst_expand_block);
      if (r.ok != 1) std::printf(" ROUND TRIP FAILED");
      std::printf("\n");
    }
    std::printf("  (%s: %.1f MB)\n", input.name.c_str(), static_cast<double>(input.data.size()) / 1e6);
  }
  return 0;
}
