// The ends of the score range: mate distances and the band of scores that count as mates, shared
// by the endgame recognisers, the search, its table and the front ends that print scores.
#pragma once

#include <cstdint>

// Mating at ply p scores mate_score - p, being mated at ply p scores p - mate_score.
constexpr int16_t mate_score = 32000;
// Mates found by the search and won king-and-pawn endings lie at this magnitude or beyond.
constexpr int16_t mate_band = 30500;

constexpr int16_t mate_in(int ply) { return int16_t(mate_score - ply); }
constexpr int16_t mated_in(int ply) { return int16_t(ply - mate_score); }
