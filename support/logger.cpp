// Log file copying, under one output lock shared by the logbufs, log_line and the debug stream.
#include "support/logger.h"

#include <iostream>

#include "support/thread.h"

std::ofstream log_file;
bool debug_to_stderr = true;

namespace {

mutex& output_mutex() {
  static mutex* m = new mutex;  // never destroyed: static destructors may still write
  return *m;
}

thread_local int output_lock_depth = 0;

// The debug stream's target while debug_to_stderr is cleared: the log file under the lock.
class log_file_buffer : public std::streambuf {
protected:
  std::streamsize xsputn(char const* text, std::streamsize count) override {
    logger::output_lock lock;
    if (log_file.is_open()) log_file.write(text, count);
    return count;
  }
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return 0;
    logger::output_lock lock;
    if (log_file.is_open()) log_file.put(traits_type::to_char_type(ch));
    return ch;
  }
};

}  // namespace

void log_line(std::string const& text) {
  logger::output_lock lock;
  if (log_file.is_open()) log_file << text.c_str() << std::endl;
}

std::ostream& debug_stream() {
  static log_file_buffer* buffer = new log_file_buffer;
  static std::ostream* to_log_file = new std::ostream(buffer);
  if (debug_to_stderr) return std::cerr;
  return *to_log_file;
}

namespace logger {

output_lock::output_lock() {
  if (output_lock_depth++ == 0) output_mutex().lock();
}

output_lock::~output_lock() {
  if (--output_lock_depth == 0) output_mutex().unlock();
}

void write_line(std::ostream& out, std::string_view text) {
  output_lock lock;
  out.write(text.data(), std::streamsize(text.size()));
  out.put('\n');
  out.flush();
}

logbuf::logbuf(std::streambuf* wrapped) : wrapped(wrapped) { wrapped->pubsetbuf(buffer, sizeof buffer); }

logbuf::~logbuf() {
  output_lock lock;
  // Whatever still sits in the lent array must leave it before the array goes.
  wrapped->pubsync();
  wrapped->pubsetbuf(nullptr, 0);
}

int logbuf::sync() {
  output_lock lock;
  return wrapped->pubsync() == 0 ? 0 : -1;
}

std::streamsize logbuf::xsputn(char const* text, std::streamsize count) {
  output_lock lock;
  if (log_file.is_open()) log_file.write(text, count);
  return wrapped->sputn(text, count);
}

logbuf::int_type logbuf::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return 0;
  output_lock lock;
  if (log_file.is_open()) log_file.put(traits_type::to_char_type(ch));
  // Never end-of-file: a failing console must not put the stream into a failed state.
  return traits_type::eq_int_type(wrapped->sputc(traits_type::to_char_type(ch)), traits_type::eof()) ? 1 : 0;
}

}  // namespace logger
