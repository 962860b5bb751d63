/*
 * Checks how argument lists become options or an error message, and how option numbers and the
 * program's directory are read from text. The option tests go through parse(), which hands back
 * the success flag, the options and the error text together. Rejected arguments are compared with
 * the full message, so a change of wording there has to be made here too.
 */
#include <gtest/gtest.h>

#include "app/command_line.h"

namespace {

// error is compared only when ok is false; after a success the tests look at options instead.
struct parsed {
  bool ok;
  command_line options;
  std::string error;
};

// Starts from new options on each call, so no row of a table sees values left by another.
parsed parse(std::vector<std::string> const& args) {
  parsed p;
  p.ok = parse_command_line(args, p.options, p.error);
  return p;
}

}  // namespace

// Text without a number reads as 0 and trailing text is dropped. 4294967295 gives -1, the same 32
// bits taken as a signed int.
TEST(CommandLine, NumberReading) {
  struct {
    char const* text;
    int value;
  } cases[] = {
      {"12", 12},
      {"  7", 7},
      {"+5", 5},
      {"-1", -1},
      {"8abc", 8},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"2147483647", 2147483647},
      {"4294967295", -1},
      {"1 2", 1},
  };
  for (auto const& c : cases) EXPECT_EQ(read_option_number(c.text), c.value) << c.text;
}

// Since "abc" reads as 0, --moves accepts it while --threads refuses "x", its 0 being too low. The
// --depth rows test both sides of the limits 1 and 60.
TEST(CommandLine, OptionValues) {
  struct {
    std::vector<std::string> args;
    bool ok;
    std::string error;
  } cases[] = {
      {{"--moves", "0"}, true, ""},
      {{"--moves", "abc"}, true, ""},
      {{"--moves", "-1"}, false, "Invalid argument to --moves"},
      {{"--threads", "0"}, false, "Invalid argument to --threads"},
      {{"--threads", "x"}, false, "Invalid argument to --threads"},
      {{"--threads", "8abc"}, true, ""},
      {{"--depth", "0"}, false, "Invalid argument to --depth"},
      {{"--depth", "61"}, false, "Invalid argument to --depth"},
      {{"--depth", "1"}, true, ""},
      {{"--depth", "60"}, true, ""},
      {{"--memory", "1"}, true, ""},
      {{"--memory", "0"}, false, "Invalid argument to --memory"},
      {{"--memory"}, false, "Missing argument to --memory"},
      {{"--logfile"}, false, "Missing argument to --logfile"},
      {{"--moves"}, false, "Missing argument to --moves"},
      {{"-"}, false, "Unknown argument -"},
      {{"--Ponder"}, false, "Unknown argument --Ponder"},
      {{"-x", "uci"}, false, "Unknown argument -x"},
      {{"uci", "--ponder"}, false, "Command needs to be passed last on command-line."},
      {{"uci", "xboard"}, false, "Command needs to be passed last on command-line."},
  };
  for (auto const& c : cases) {
    parsed p = parse(c.args);
    EXPECT_EQ(p.ok, c.ok) << c.args[0];
    // The empty error in the accepted rows is only a filler and is not compared.
    if (!c.ok) {
      EXPECT_EQ(p.error, c.error) << c.args[0];
    }
  }
}

TEST(CommandLine, FillsEveryField) {
  // "8abc" shows that the number read, 8, is what gets stored, and the command comes last as the
  // parser demands.
  parsed p = parse({"--moves", "3", "--threads", "8abc", "--depth", "60", "--memory", "16", "--logfile", "x.log",
                    "--ponder", "--nobook", "uci"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.moves, 3);
  EXPECT_EQ(p.options.threads, 8);
  EXPECT_EQ(p.options.depth, 60);
  EXPECT_EQ(p.options.memory, 16);
  EXPECT_EQ(p.options.logfile, "x.log");
  EXPECT_TRUE(p.options.ponder);
  EXPECT_TRUE(p.options.nobook);
  EXPECT_EQ(p.options.command, "uci");

  parsed none = parse({});
  ASSERT_TRUE(none.ok);
  EXPECT_FALSE(none.options.moves || none.options.threads || none.options.depth || none.options.memory ||
               none.options.logfile || none.options.ponder || none.options.nobook);
  EXPECT_EQ(none.options.command, "");
  // An empty command argument counts as no command; the value of --logfile may begin with '-'.
  EXPECT_EQ(parse({""}).options.command, "");
  // The argument after --logfile is taken as its value without being checked for an option name.
  EXPECT_EQ(parse({"--logfile", "-log"}).options.logfile, "-log");
}

// The last slash is kept, so a file name can be appended directly; a name without a slash gives an
// empty directory.
TEST(CommandLine, ProgramDirectory) {
  EXPECT_EQ(program_directory("quillmore"), "");
  EXPECT_EQ(program_directory("./quillmore"), "./");
  EXPECT_EQ(program_directory("/usr/games/quillmore"), "/usr/games/");
  EXPECT_EQ(program_directory("a/b/"), "a/b/");
}
