// The log file, the stream buffer that copies a standard stream into it, and the debug stream.
//
// All writes to the wrapped standard streams and to the log file go through one process-wide
// lock (logger::output_lock), so output of several threads never races on the log file and a
// line written in one piece is never split by another thread's output.
#pragma once

#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

// Open only when the command line names a log file (append mode, flushed after every write).
extern std::ofstream log_file;

// Diagnostic lines go to standard error while set, else to the log file alone.
extern bool debug_to_stderr;

// Copies a line read from the input into the log file (when open), followed by an end of line.
// The text ends at its first NUL character.
void log_line(std::string const& text);

// The stream for diagnostic lines: standard error while debug_to_stderr is set, else a stream
// into the log file that drops everything while no log file is open.
std::ostream& debug_stream();

namespace logger {

// Holds the process-wide output lock for its lifetime. Re-entrant within one thread, so a
// writer may hold it across several insertions that together make one line while the logbufs
// below take it again for each piece.
class output_lock {
public:
  output_lock();
  ~output_lock();
  output_lock(output_lock const&) = delete;
  output_lock& operator=(output_lock const&) = delete;
};

// Writes text and an end of line to out as one unit under the output lock, then flushes.
void write_line(std::ostream& out, std::string_view text);

// Sits in front of a standard stream's buffer: every character goes to the log file (when open)
// and to the wrapped buffer. It keeps no put area, so each write reaches it at once.
class logbuf : public std::streambuf {
public:
  explicit logbuf(std::streambuf* wrapped);
  // Destroy only after the stream got its previous buffer back.
  ~logbuf() override;

protected:
  int sync() override;
  std::streamsize xsputn(char const* text, std::streamsize count) override;
  int_type overflow(int_type ch) override;

private:
  std::streambuf* wrapped;
  char buffer[1024];
};

}  // namespace logger
