// The program's command line: options first, then at most one command.
#pragma once

#include <optional>
#include <string>
#include <vector>

// What the command line asked for; an option that was not given leaves its field empty, so the
// context keeps its default.
struct command_line {
  std::optional<int> moves;
  std::optional<int> threads;  // not yet lowered to the processor count
  std::optional<int> depth;
  std::optional<int> memory;
  std::optional<std::string> logfile;
  bool ponder = false;
  bool nobook = false;
  std::string command;  // empty when none was given
};

// Reads args (without the program path). On failure returns false with the message for the
// standard error stream in error.
bool parse_command_line(std::vector<std::string> const& args, command_line& result, std::string& error);

// The directory of the program: its path up to and including the last '/', or empty.
std::string program_directory(std::string const& program_path);

// A command-line number: leading white space, one sign, digits up to the first other character;
// no leading digit gives 0. Taken as a signed 32-bit integer.
int read_option_number(std::string const& text);
