// Command-line parsing.
#include "app/command_line.h"

#include <cctype>
#include <cstdint>

// Turns the argument list into a command_line, stopping at the first error with a message. Options
// are consumed from the front, numeric ones through a table that pairs each name with its range
// and target field, and whatever is left may be a single command. Numbers are read leniently here,
// so "12x" is 12 and "abc" is 0, and it is the range check in parse_command_line that can then
// refuse them. Fields set before an error keep their new values.
int read_option_number(std::string const& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate modulo 2^32, so that an overlong number wraps like the 32-bit value it is taken as.
  uint32_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    value = value * 10u + uint32_t(text[i] - '0');
  if (negative) value = 0u - value;
  // 3000000000 becomes -1294967296 here, which the lower bounds in number_options reject.
  return int(int32_t(value));
}

namespace {

struct value_option {
  char const* name;
  int min;
  int max;
  std::optional<int> command_line::*field;
};

// Both bounds are inclusive. Zero is allowed for --moves because self-play reads it as no limit.
value_option const number_options[] = {
    {"--moves", 0, INT32_MAX, &command_line::moves},
    {"--threads", 1, INT32_MAX, &command_line::threads},
    {"--depth", 1, 60, &command_line::depth},
    {"--memory", 1, INT32_MAX, &command_line::memory},
};

}  // namespace

bool parse_command_line(std::vector<std::string> const& args, command_line& result, std::string& error) {
  size_t i = 0;
  while (i < args.size() && !args[i].empty() && args[i][0] == '-') {
    std::string const& arg = args[i];
    bool known = false;
    for (auto const& option : number_options) {
      if (arg != option.name) continue;
      known = true;
      if (i + 1 >= args.size()) {
        error = "Missing argument to " + arg;
        return false;
      }
      // The next argument is taken as the value even if it begins with '-'.
      int value = read_option_number(args[i + 1]);
      if (value < option.min || value > option.max) {
        error = "Invalid argument to " + arg;
        return false;
      }
      result.*option.field = value;
      i += 2;
      break;
    }
    // The break above leaves only the inner loop; without this test, a handled option would go on
    // to the name checks below with i already moved.
    if (known) continue;
    if (arg == "--logfile") {
      if (i + 1 >= args.size()) {
        error = "Missing argument to " + arg;
        return false;
      }
      result.logfile = args[i + 1];
      i += 2;
    } else if (arg == "--ponder") {
      result.ponder = true;
      ++i;
    } else if (arg == "--nobook") {
      result.nobook = true;
      ++i;
    } else {
      error = "Unknown argument " + arg;
      return false;
    }
  }
  // For "--depth 5 uci --ponder" the loop stops at "uci" with two arguments left, hence the error.
  if (args.size() - i >= 2) {
    error = "Command needs to be passed last on command-line.";
    return false;
  }
  if (i < args.size()) result.command = args[i];
  return true;
}

std::string program_directory(std::string const& program_path) {
  size_t slash = program_path.rfind('/');
  // The slash is kept because simple_book::open appends the file name directly to its directory.
  return slash == std::string::npos ? std::string() : program_path.substr(0, slash + 1);
}
