#pragma once
// The ten global options of the command line, as the commands read them.
#include <optional>
#include <string>

#include "runtime/output_mode.hpp"

namespace torv {

struct GlobalOptions {
  std::string api_url;
  std::optional<std::string> velt_id;
  std::string profile;
  std::string config;  // a path: any bytes, "~" not yet expanded
  std::optional<std::string> token;
  std::optional<OutputMode> output;
  bool json = false;
  bool no_color = false;
  bool quiet = false;
  bool verbose = false;

  // The output mode by the one rule: --json, else --output, else agent mode.
  OutputMode effective_output() const { return effective_output_mode(json, output); }
};

}  // namespace torv
