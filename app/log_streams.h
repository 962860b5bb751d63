// Copying of the standard output and error streams into the log file, installed at start-up and
// undone on every way out of the program.
#pragma once

#include <string>

// Opens the log file (when named) and puts logger buffers in front of both standard streams.
// Does nothing when they are already installed.
void install_log_streams(std::string const& logfile);

// Gives both streams their own buffers back, drops the logger buffers and closes the log file.
// Safe to call more than once; also runs at process exit.
void restore_log_streams();
