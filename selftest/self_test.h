// The "test" command: the self-test sequence of platform, rules, evaluation, isolation and perft
// checks. Every section prints "Checking <name>... pass"; the first failure aborts the program.
#pragma once

#include <cstdint>
#include <istream>

#include "search/context.h"

// Runs every section in order; returns true after "Self test passed" (failures abort).
bool run_self_tests();

void check_popcount(uint64_t value, uint64_t expected);

// Sections that read a test data file, also runnable on given lines. The file variants read
// below the context's directory and test nothing when the file is missing.
void fen_validation_section(context& ctx);
void fen_validation_section(context& ctx, std::istream& lines);
// Returns the largest difference found between full and basic evaluation.
int lazy_evaluation_section(context& ctx);
int lazy_evaluation_section(context& ctx, std::istream& lines);

// Largest accepted difference between the full and the basic evaluation of a test position.
constexpr int lazy_evaluation_limit = 980;
