/*
 * Checks that logger::logbuf, laid over a stream's own buffer, passes output on and copies it to
 * the shared log_file, where log_line and debug_stream write as well. A capture_buffer takes the
 * console's place, so a test can see what got through or refuse it. The LogFile fixture gives the
 * tests a fresh path and afterwards resets the global log_file and debug_to_stderr, which would
 * otherwise leak into the next test. Files are read while still open for writing, which works
 * because open_log makes each write flush.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "support/logger.h"
#include "support/thread.h"

namespace {

// Stands in for a console buffer: keeps what it receives, ignores the lent array, and can be
// made to refuse characters like a closed console.
class capture_buffer : public std::streambuf {
public:
  std::string text;
  bool failing = false;
  // Counts the flushes that reach this buffer, including those it refuses.
  int syncs = 0;

protected:
  std::streamsize xsputn(char const* s, std::streamsize n) override {
    // Reporting 0 of n characters as written is what makes an ostream set badbit.
    if (failing) return 0;
    text.append(s, size_t(n));
    return n;
  }
  int_type overflow(int_type ch) override {
    // This buffer never sets up a put area, so each sputc arrives here.
    if (failing || traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::eof();
    text.push_back(traits_type::to_char_type(ch));
    return ch;
  }
  int sync() override {
    ++syncs;
    return failing ? -1 : 0;
  }
};

std::string read_file(std::string const& path) {
  // A missing file reads as an empty string, not as an error.
  std::ifstream in(path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// A log file opened as the start-up opens it (append, flushed after every write), closed again
// at the end of each test.
class LogFile : public testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes running side by side off each other's file. A leftover
    // file must go, since open_log appends.
    path = testing::TempDir() + "quillmore_log_" + std::to_string(getpid()) + ".txt";
    std::remove(path.c_str());
  }
  void TearDown() override {
    // Closing a file that was never opened sets failbit, so clear() has to come after close().
    log_file.close();
    log_file.clear();
    debug_to_stderr = true;
    std::remove(path.c_str());
  }
  void open_log() {
    log_file.open(path, std::ios::out | std::ios::app);
    log_file.setf(std::ios::unitbuf);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(log_file.is_open());
  }
  std::string path;
};

}  // namespace

TEST_F(LogFile, WithoutLogFileOutputPassesUnchanged) {
  capture_buffer console;
  {
    logger::logbuf buffer(&console);
    std::ostream out(&buffer);
    out << "info depth " << 5 << '\n' << std::flush;
    out.write("abc", 3);
    out << std::endl;
    log_line("go infinite");
  }
  EXPECT_EQ(console.text, "info depth 5\nabc\n");
  // std::flush and std::endl must each reach the console buffer; further syncs are allowed.
  EXPECT_GE(console.syncs, 2);
  EXPECT_FALSE(std::ifstream(path).good()) << "no log file was opened, so none may appear";
}

TEST_F(LogFile, OutputAndInputLinesAreCopiedAtOnce) {
  // The temporary stream closes at the end of this statement, so the old content is on disk before
  // the log is opened.
  std::ofstream(path) << "old content\n";
  open_log();
  capture_buffer console;
  logger::logbuf buffer(&console);
  std::ostream out(&buffer);

  out << "id name Quillmore" << std::endl;
  EXPECT_EQ(read_file(path), "old content\nid name Quillmore\n") << "the line is in the file when the write returns";
  log_line("isready");
  out << 'r' << "eadyok\n";
  // The explicit length of 10 keeps the NUL and the text behind it inside the string.
  log_line(std::string("go\0ignored", 10));  // the text ends at its first NUL
  EXPECT_EQ(read_file(path), "old content\nid name Quillmore\nisready\nreadyok\ngo\n");
  EXPECT_EQ(console.text, "id name Quillmore\nreadyok\n");
}

TEST_F(LogFile, FailingConsoleKeepsStreamAndLogGoing) {
  open_log();
  capture_buffer console;
  console.failing = true;
  logger::logbuf buffer(&console);
  std::ostream out(&buffer);
  // put() sends a single character, which takes a different path through the buffer than the block
  // written below.
  out.put('x');
  EXPECT_TRUE(out.good()) << "a refused single character must not fail the stream";
  out << "line\n";
  EXPECT_TRUE(out.bad()) << "a refused block is reported as a short write";
  // Without this the stream would stay bad and drop "after" before it reached the buffer.
  out.clear();
  EXPECT_EQ(buffer.pubsync(), -1);
  console.failing = false;
  out << "after\n";
  // The log also holds what the console refused; the console has only the last line.
  EXPECT_EQ(read_file(path), "xline\nafter\n");
  EXPECT_EQ(console.text, "after\n");
}

TEST_F(LogFile, WrappingAndRestoringAStream) {
  open_log();
  capture_buffer console;
  std::ostream stream(&console);
  std::streambuf* saved = stream.rdbuf();
  auto buffer = std::make_unique<logger::logbuf>(saved);
  stream.rdbuf(buffer.get());
  stream << "logged" << std::endl;
  // The saved buffer goes back before the logbuf is destroyed, or the stream would be left
  // pointing at a dead object.
  stream.rdbuf(saved);
  buffer.reset();
  stream << "not logged" << std::endl;  // the restored buffer works on its own
  EXPECT_EQ(console.text, "logged\nnot logged\n");
  EXPECT_EQ(read_file(path), "logged\n");
}

TEST_F(LogFile, DebugStream) {
  EXPECT_EQ(&debug_stream(), &std::cerr);
  // From here debug output goes to the log file, and is dropped while none is open. The drop must
  // not stop later output once the file is opened.
  debug_to_stderr = false;
  testing::internal::CaptureStderr();
  debug_stream() << "dropped: no log file" << std::endl;
  open_log();
  debug_stream() << "Time limit: " << 100 << std::endl;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(read_file(path), "Time limit: 100\n");
}

// Lines written in one piece by several threads arrive whole on the console and in the log file.
using LoggerThreadTest = LogFile;

TEST_F(LoggerThreadTest, LinesStayWhole) {
  open_log();
  capture_buffer console;
  logger::logbuf buffer(&console);
  std::ostream out(&buffer);

  struct writer : thread {
    writer(std::ostream& out, int id) : out(out), id(id) {}
    // run() uses this object's members, so the thread has to end before they are destroyed.
    ~writer() override { join(); }
    void run() override {
      for (int i = 0; i < 200; ++i) {
        // The line is built first and written in one call; several insertions could interleave
        // with other threads. Odd lines go through write_line, which adds the newline itself.
        std::string line = "thread " + std::to_string(id) + " line " + std::to_string(i) + std::string(40, '.');
        if (i % 2)
          logger::write_line(out, line);
        else
          out << line + "\n";
        log_line("input " + std::to_string(id));
        if (i % 50 == 0) debug_stream() << "debug " + std::to_string(id) + "\n";
      }
    }
    std::ostream& out;
    int id;
  };
  std::vector<std::unique_ptr<writer>> writers;
  for (int id = 0; id < 6; ++id) writers.push_back(std::make_unique<writer>(out, id));
  // Set before the first spawn, because the writers' debug_stream calls depend on it.
  debug_to_stderr = false;
  for (auto& w : writers) ASSERT_EQ(w->spawn(), 0);
  for (auto& w : writers) w->join();

  // Every line one of the three kinds the writers produce, nothing appended or cut.
  auto whole = [](std::string const& line) {
    std::string const dots(40, '.');
    if (line.size() == 7 && (line.rfind("input ", 0) == 0 || line.rfind("debug ", 0) == 0))
      return line[6] >= '0' && line[6] <= '5';
    size_t number_end = line.find('.');
    return line.rfind("thread ", 0) == 0 && line[7] >= '0' && line[7] <= '5' && line.compare(8, 6, " line ") == 0 &&
           number_end != std::string::npos && number_end > 14 && number_end <= 17 &&
           line.find_first_not_of("0123456789", 14) == number_end && line.substr(number_end) == dots;
  };
  auto check_lines = [&](std::string const& text, size_t expected) {
    std::istringstream in(text);
    size_t count = 0;
    for (std::string line; std::getline(in, line); ++count) {
      EXPECT_TRUE(whole(line)) << line;
    }
    EXPECT_EQ(count, expected);
  };
  check_lines(console.text, 6 * 200);
  // Each writer logs 200 output lines, 200 input lines and 4 debug lines (i = 0, 50, 100, 150):
  // 2424 in all. The console gets only the 1200 output lines.
  check_lines(read_file(path), 6 * 200 * 2 + 6 * 4);
}
