#pragma once
// Substrate definitions of the DATA section ("label: MS H=0.635MM ER=9.8 MET1=CU 17UM ..."): the
// data record of 30 single-precision words that the element models decode, and the layout they
// share with it.
#include <cstdint>

// The medium code of a substrate keyword (MS 1, SL 2, SS 3, SLOT 4, CPW 5, GCPW 6, RWG 7), 0 for
// any other word.
int sub_medium(const char* word);

// Per medium 1..7: how values 1..7 are stored (0 absent, -1 one word, 1 a typed item: a tag
// word 0 and the value) and the value after which the roughness word and the three metal
// (code, thickness) pairs stand.
extern const int kSubDescriptors[7][7];
extern const int kSubRoughnessAfter[7];
// Where the surface-resistance triple (RS, its frequency, thickness in skin depths) starts, in
// words after the roughness word.
int sub_rs_offset(int medium);

// The metal symbols in the order of their codes 1..23, and a symbol packed into a data word.
extern const char kMetalSymbols[23][3];
float sub_metal_word(const char* symbol);

// Reads a definition's keywords and values; reports a missing required keyword (message 52) or
// an unknown one (message 25) and then gives null. The record is the caller's to free.
[[nodiscard]] float* sub_read_definition(const char* text, int medium);
