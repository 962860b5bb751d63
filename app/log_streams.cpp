// Logger buffers in front of the standard streams.
#include "app/log_streams.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include "support/logger.h"

namespace {

std::streambuf* saved_err = nullptr;
std::streambuf* saved_out = nullptr;
std::unique_ptr<logger::logbuf> err_buffer;
std::unique_ptr<logger::logbuf> out_buffer;

}  // namespace

void install_log_streams(std::string const& logfile) {
  if (saved_err || saved_out) return;
  if (!logfile.empty()) {
    log_file.open(logfile, std::ios::out | std::ios::app);
    if (log_file.is_open()) log_file.setf(std::ios::unitbuf);
  }
  saved_err = std::cerr.rdbuf();
  saved_out = std::cout.rdbuf();
  err_buffer = std::make_unique<logger::logbuf>(saved_err);
  out_buffer = std::make_unique<logger::logbuf>(saved_out);
  std::cerr.rdbuf(err_buffer.get());
  std::cout.rdbuf(out_buffer.get());
  // A mode may end the process with exit(); the streams must not outlive their buffers then.
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(restore_log_streams);
  }
}

void restore_log_streams() {
  if (saved_err) {
    std::cerr.rdbuf(saved_err);
    saved_err = nullptr;
  }
  if (saved_out) {
    std::cout.flush();
    std::cout.rdbuf(saved_out);
    saved_out = nullptr;
  }
  err_buffer.reset();
  out_buffer.reset();
  if (log_file.is_open()) log_file.close();
}
