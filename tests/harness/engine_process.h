// Drives the real engine binary over pipes, the way a GUI does: write command lines to its
// standard input, read its standard output and standard error line by line with time-outs.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class engine_process {
public:
  // Starts the engine built with these tests (under the emulator for the cross build) with the
  // given arguments, in the given working directory (the build directory when empty).
  explicit engine_process(std::vector<std::string> const& args = {}, std::string const& working_dir = "",
                          std::string const& program = "");
  ~engine_process();
  engine_process(engine_process const&) = delete;
  engine_process& operator=(engine_process const&) = delete;

  // Writes one line (a newline is appended).
  void send(std::string const& line);
  // Closes the engine's standard input (end of file).
  void close_input();

  // Next line of standard output, or nothing when the time-out passes or the stream ends.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads standard output until a line starting with the prefix arrives; returns it, or nothing on
  // time-out or end of stream. Every line read on the way is appended to skipped when given.
  std::optional<std::string> wait_for(std::string const& prefix,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(10),
                                      std::vector<std::string>* skipped = nullptr);
  // Standard output lines until end of stream (or the time-out).
  std::vector<std::string> read_all(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // Standard error lines gathered so far (reads what is available without waiting, or until the
  // engine closes it when wait_for_end is set).
  std::vector<std::string> error_lines(bool wait_for_end = false,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // Waits for the process to end; returns its exit status, or -1 on time-out (the process is then
  // killed), or 128 + signal number when it died from a signal.
  int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  static std::string binary_path();
  // The engine's process (the emulator's under emulation), for tests that pause it with a signal.
  int pid() const { return pid_; }

private:
  bool fill(int fd, std::string& buffer, std::chrono::steady_clock::time_point deadline);
  int pid_ = -1;
  int in_fd_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  bool out_eof_ = false;
  bool err_eof_ = false;
  std::string out_buf_;
  std::string err_buf_;
  std::vector<std::string> err_lines_;
  int exit_status_ = -2;
};

// Runs the engine to its end with the given standard input text; collects everything.
struct engine_run {
  int status;
  std::vector<std::string> out;
  std::vector<std::string> err;
};
engine_run run_engine(std::vector<std::string> const& args, std::string const& input,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30),
                      std::string const& working_dir = "");

// The blank-separated words of a line.
std::vector<std::string> words(std::string const& line);

// True when one of the lines is exactly the text.
bool contains(std::vector<std::string> const& lines, std::string const& text);
