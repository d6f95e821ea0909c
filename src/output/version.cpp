/*
 * Renders the version record through the fixed-order record renderer and makes client-side
 * operation ids from a name, the process id and the realtime clock in nanoseconds. The nanoseconds
 * are a 128-bit value, which std::to_string cannot take, so a small hand-written decimal
 * conversion writes them.
 */
#include "output/version.hpp"

#include <algorithm>
#include <ctime>

#include <unistd.h>

#include "output/render.hpp"
#include "runtime/settings.hpp"

namespace torv {
namespace {

__extension__ using Uint128 = unsigned __int128;

// Nanoseconds since the epoch, wide enough for any clock value.
Uint128 epoch_nanoseconds() {
  timespec now{};
  // A failed clock read or a time before the epoch gives 0 rather than a wrapped value.
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return 0;
  // Widening before the multiply keeps a large tv_sec from overflowing 64 bits.
  return static_cast<Uint128>(now.tv_sec) * 1'000'000'000u + static_cast<Uint128>(now.tv_nsec);
}

std::string decimal(Uint128 value) {
  std::string digits;
  do {
    // Digits come out least significant first and are reversed afterwards; the do-while makes 0
    // give "0".
    digits += static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace

Result<std::string> render_version(OutputMode mode) {
  OrderedJson record = OrderedJson::object();
  record["binary"] = kBinaryName;
  record["package"] = kPackageName;
  record["version"] = kVersion;
  return render_fixed_order_record(mode, "version", record,
                                   std::string(kBinaryName) + " " + std::string(kVersion) + "\n");
}

std::string local_operation_id(std::string_view name) {
  const Uint128 nanoseconds = epoch_nanoseconds();
  std::string id(name);
  // The name "capture.add_text" with process id 42 gives "capture-add-text-42-" followed by the
  // nanoseconds.
  std::replace(id.begin(), id.end(), '.', '-');
  std::replace(id.begin(), id.end(), '_', '-');
  id += '-';
  id += std::to_string(getpid());
  id += '-';
  id += decimal(nanoseconds);
  return id;
}

}  // namespace torv
