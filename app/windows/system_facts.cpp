/*
 * Collects facts about a Linux machine and words them for display. ReadSystemFacts goes through
 * system files, system calls and processor queries one after another and fills one record; a file
 * or system call that fails leaves its field empty, zero or at a fallback, and the rest are still
 * read. The text functions work on the values they are given and read no system state.
 */
#include "app/windows/system_facts.hpp"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "app/windows/cpu_identification.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

// The value of KEY="value" in /etc/os-release.
std::string OsReleaseValue(const std::string& key) {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    // The "=" in the prefix keeps the key VERSION from matching a VERSION_ID line.
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return {};
}

std::string ProcessorModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) != 0) continue;
    const auto colon = line.find(':');
    if (colon != std::string::npos) return Trim(line.substr(colon + 1));
  }
  return {};
}

std::string OwnerName() {
  const passwd* entry = getpwuid(getuid());
  if (!entry) return {};
  std::string gecos = entry->pw_gecos ? entry->pw_gecos : "";
  // Keeps the part before the first comma; without a comma, find gives npos and the whole text
  // stays.
  gecos = gecos.substr(0, gecos.find(','));
  return gecos.empty() ? std::string(entry->pw_name) : gecos;
}

}  // namespace

// "6.1.0-18-amd64" gives 6, 1, 0 and the rest "18-amd64"; "6.1-rc2" gives 6, 1, 0 and "rc2", the
// missing number staying 0.
void ParseKernelRelease(const std::string& release, int& major, int& minor, int& build,
                        std::string& rest) {
  major = minor = build = 0;
  int* parts[] = {&major, &minor, &build};
  size_t pos = 0;
  for (int i = 0; i < 3 && pos < release.size(); ++i) {
    long long value = 0;
    size_t start = pos;
    // The loop stops once the value reaches a million, so it is at most 9999999 and fits an int;
    // further digits land in rest.
    while (pos < release.size() && release[pos] >= '0' && release[pos] <= '9' &&
           value < 1000000) {
      value = value * 10 + (release[pos] - '0');
      ++pos;
    }
    if (pos == start) break;
    *parts[i] = static_cast<int>(value);
    if (i < 2 && pos < release.size() && release[pos] == '.') ++pos;
    else break;
  }
  while (pos < release.size() && (release[pos] == '-' || release[pos] == '.')) ++pos;
  rest = release.substr(pos);
}

std::string UpTimeText(std::uint64_t milliseconds) {
  const std::uint64_t days = milliseconds / 86400000u;
  // 273906000 ms is 3 days with 14706 seconds left over, which split into 4 hours, 5 minutes and 6
  // seconds; part seconds are dropped.
  const std::uint64_t rest = (milliseconds % 86400000u) / 1000u;
  char time[32];
  std::snprintf(time, sizeof time, ":%02u:%02u:%02u", static_cast<unsigned>(rest / 3600),
                static_cast<unsigned>(rest / 60 % 60), static_cast<unsigned>(rest % 60));
  return (days >= 10 ? "Up: " : "Up: 0") + std::to_string(days) + time;
}

std::string WindowsVersionText(int major, int minor, int build, const std::string& service_pack) {
  const std::string text = "Version " + std::to_string(major) + "." + std::to_string(minor) +
                           " (Build " + std::to_string(build & 0xFFFF);
  // Trimmed first, so a rest of blanks counts as none and adds no colon.
  const std::string pack = Trim(service_pack);
  return pack.empty() ? text + ")" : text + ": " + pack + ")";
}

std::string TotalMemoryText(std::uint64_t bytes) {
  // Exactly 8 GiB gives 8192 + 1 = 8193, and 0 bytes gives 1.
  return FormatFloat("#,##0", static_cast<double>(bytes / 1048576u + 1)) + " MB RAM";
}

std::string CpuClockText(const std::string& brand, std::uint32_t mhz) {
  return Trim(brand) + " @ " + std::to_string(mhz & 0xFFFF) + " MHz";
}

std::string L1CacheText(std::uint16_t data_kb, std::uint16_t code_kb) {
  // Added as int, so 40000 and 40000 give 80000 without wrapping at 16 bits.
  return "Level 1 cache: " + std::to_string(data_kb + code_kb) + " KB";
}

std::string L2CacheText(std::uint16_t kb) {
  return "Level 2 cache: " + std::to_string(kb) + " KB";
}

std::string ComputerNameFrom(const std::string& host_name) {
  // Sixteen characters pass whole; seventeen give an empty name, not a shortened one.
  return host_name.size() > 16 ? std::string() : host_name;
}

TSystemFacts ReadSystemFacts() {
  TSystemFacts facts;
  facts.operating_system = OsReleaseValue("PRETTY_NAME");
  if (facts.operating_system.empty()) facts.operating_system = "Linux";
  utsname names{};
  if (uname(&names) == 0) {
    ParseKernelRelease(names.release, facts.major, facts.minor, facts.build,
                       facts.service_pack);
    facts.current_type = names.machine;
  }
  char host[256] = {};
  // One byte is held back, so the zero-filled buffer stays terminated even if the name is cut.
  if (gethostname(host, sizeof host - 1) == 0) facts.computer_name = ComputerNameFrom(host);
  facts.registered_owner = OwnerName();
  facts.product_id = OsReleaseValue("VERSION_ID");
  facts.identifier = ProcessorModel();
  struct sysinfo info{};
  // totalram counts units of mem_unit bytes; it is widened to 64 bits before the multiplication so
  // that a 32-bit long cannot overflow.
  if (sysinfo(&info) == 0)
    facts.total_memory = static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
  facts.cpu_vendor = GetCpuVendor();
  facts.cpu_brand = GetCpuBrand();
  facts.cpu_mhz = GetCpuSpeed();
  facts.l1_data_cache = GetL1DataCache();
  facts.l1_code_cache = GetL1CodeCache();
  facts.l2_cache = GetL2Cache();
  return facts;
}

}  // namespace quarno
