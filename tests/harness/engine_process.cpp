// Pipe driver for the engine binary.
#include "harness/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace {

// Clamped at 0 because poll takes a negative time-out as an endless wait. Fractions are cut off,
// so the last part of a millisecond also gives 0.
int remaining_ms(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : int(left.count());
}

// An unfinished line stays in the buffer until a later read completes it, and the output string is
// then left untouched.
bool take_line(std::string& buffer, std::string& line) {
  auto nl = buffer.find('\n');
  if (nl == std::string::npos) return false;
  line = buffer.substr(0, nl);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  buffer.erase(0, nl + 1);
  return true;
}

}  // namespace

std::string engine_process::binary_path() { return QM_ENGINE_BINARY; }

engine_process::engine_process(std::vector<std::string> const& args, std::string const& working_dir,
                               std::string const& program) {
  // This holds for the whole test process. Without it, writing to an engine that has already
  // exited would kill the tests; now write fails and send returns.
  signal(SIGPIPE, SIG_IGN);
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe failed");
  // The emulator's words, if there are any, must come before the program so that it becomes the
  // emulator's argument.
  std::vector<std::string> argv_text = words(QM_ENGINE_EMULATOR);
  argv_text.push_back(program.empty() ? binary_path() : program);
  for (auto const& a : args) argv_text.push_back(a);
  std::string dir = working_dir.empty() ? std::string(QM_BINARY_DIR) : working_dir;

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // The child must drop its copy of the write end of its own input, or it would never see end of
    // file there.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    // Status 126 means the directory could not be entered and 127 that the program did not start.
    // _exit leaves the parent's exit handlers and buffered output alone.
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("LC_ALL", "C", 1);
    std::vector<char*> argv;
    // The pointers refer into argv_text, which must stay unchanged until execvp.
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // With the child's ends still open here, the output pipes would never report end of file.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  in_fd_ = in_pipe[1];
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
  fcntl(out_fd_, F_SETFL, O_NONBLOCK);
  fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

engine_process::~engine_process() {
  close_input();
  // -2 means the exit status has not been collected yet. The input is closed first, so an engine
  // that stops at end of file can leave by itself before the 5 seconds run out.
  if (exit_status_ == -2 && pid_ > 0) {
    if (wait_exit(std::chrono::seconds(5)) == -1) { /* killed in wait_exit */
    }
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

void engine_process::send(std::string const& line) {
  if (in_fd_ < 0) return;
  std::string text = line + "\n";
  size_t done = 0;
  // write may accept only part of the text, so the rest is offered again.
  while (done < text.size()) {
    ssize_t n = write(in_fd_, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += size_t(n);
  }
}

void engine_process::close_input() {
  if (in_fd_ >= 0) close(in_fd_);
  // The -1 turns later calls of send and close_input into no-ops and prevents a second close of a
  // reused descriptor.
  in_fd_ = -1;
}

// Reads whatever the descriptor has; waits up to the deadline for something to arrive.
bool engine_process::fill(int fd, std::string& buffer, std::chrono::steady_clock::time_point deadline) {
  bool& eof = fd == out_fd_ ? out_eof_ : err_eof_;
  if (eof) return false;
  pollfd p{fd, POLLIN, 0};
  int ready = poll(&p, 1, remaining_ms(deadline));
  if (ready <= 0) return false;
  char chunk[4096];
  ssize_t n = read(fd, chunk, sizeof chunk);
  if (n > 0) {
    buffer.append(chunk, size_t(n));
    return true;
  }
  // Only a read of 0 bytes is the end of the stream. An error leaves the flag clear, so callers
  // may try again; false just means that nothing was added.
  if (n == 0) eof = true;
  return false;
}

std::optional<std::string> engine_process::read_line(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string line;
  // Buffered lines are served before the clock or the end of the stream is looked at, so even a
  // time-out of 0 returns a line that is already here.
  while (!take_line(out_buf_, line)) {
    if (out_eof_ || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    fill(out_fd_, out_buf_, deadline);
  }
  return line;
}

std::optional<std::string> engine_process::wait_for(std::string const& prefix, std::chrono::milliseconds timeout,
                                                    std::vector<std::string>* skipped) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // All reads share one deadline; a stream of other lines cannot prolong the wait.
    auto line = read_line(std::chrono::milliseconds(remaining_ms(deadline)));
    if (!line) return std::nullopt;
    if (line->compare(0, prefix.size(), prefix) == 0) return line;
    if (skipped) skipped->push_back(*line);
  }
}

std::vector<std::string> engine_process::read_all(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<std::string> lines;
  while (auto line = read_line(std::chrono::milliseconds(remaining_ms(deadline)))) lines.push_back(*line);
  return lines;
}

std::vector<std::string> engine_process::error_lines(bool wait_for_end, std::chrono::milliseconds timeout) {
  auto deadline = wait_for_end ? std::chrono::steady_clock::now() + timeout : std::chrono::steady_clock::now();
  while (!err_eof_) {
    // Without waiting, the first empty fill ends the loop. With waiting, only the deadline or the
    // end of the stream does.
    if (!fill(err_fd_, err_buf_, deadline) && (!wait_for_end || std::chrono::steady_clock::now() >= deadline)) break;
  }
  std::string line;
  while (take_line(err_buf_, line)) err_lines_.push_back(line);
  // A last line without a newline counts only at the end of the stream; before that, its remainder
  // may still arrive.
  if (err_eof_ && !err_buf_.empty()) {
    err_lines_.push_back(err_buf_);
    err_buf_.clear();
  }
  // The list is cumulative: later calls return the earlier lines again.
  return err_lines_;
}

int engine_process::wait_exit(std::chrono::milliseconds timeout) {
  // A process can be reaped only once, so the first result is kept for later calls.
  if (exit_status_ != -2) return exit_status_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (true) {
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      // This wait can block because SIGKILL cannot be caught, and it leaves no zombie behind.
      waitpid(pid_, &status, 0);
      exit_status_ = -1;
      return exit_status_;
    }
    usleep(2000);
  }
  // Exit code 3 gives 3; death by signal 11 gives 139.
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return exit_status_;
}

engine_run run_engine(std::vector<std::string> const& args, std::string const& input, std::chrono::milliseconds timeout,
                      std::string const& working_dir) {
  engine_process engine(args, working_dir);
  if (!input.empty()) {
    std::istringstream in(input);
    std::string line;
    while (std::getline(in, line)) engine.send(line);
  }
  // The input must be closed before reading, since read_all waits for the engine to end its
  // output.
  engine.close_input();
  engine_run run;
  run.out = engine.read_all(timeout);
  run.err = engine.error_lines(true, std::chrono::seconds(5));
  run.status = engine.wait_exit(std::chrono::seconds(5));
  return run;
}

std::vector<std::string> words(std::string const& line) {
  std::istringstream in(line);
  std::vector<std::string> result;
  std::string w;
  while (in >> w) result.push_back(w);
  return result;
}

bool contains(std::vector<std::string> const& lines, std::string const& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}
