#pragma once
// The words of the command language: what separates them, how a text becomes one word and how
// a line is taken apart into words. A module of the editors' runtime, below the core, so that the
// database, the settings and a caller outside the editor (the project manager) take words as
// the commands do without taking the command table with them.
#include <cstddef>
#include <string>

bool is_command_space(char c);

// A text made safe to stand as one word of a command line: ";", "$" and "%" escaped with
// "@", and double quotes around it when it holds white space or is empty. Null (nothing to
// free) when the text holds a double quote, which no command word can carry.
[[nodiscard]] char* command_quote(const char* text);
// The same escapes without the quotes, for a text that is the rest of a command line.
std::string command_escape(const char* text);
// command_quote as a string; empty when the text cannot be one word.
std::string command_word(const std::string& text);
// A text as one value of a ":property" sub-command: its "+" escaped with "@", so that it does
// not end the sub-command.
std::string property_value_escape(const std::string& text);

// The n-th word (from 0) of a text, into buf (cut to size - 1) or, when buf is null, a new
// block; null when there is no such word. A double quote starts a word that runs to the next
// one.
char* nth_word(const char* text, int n, char* buf, std::size_t size);
// Position just after the first word of text (its end, for the rest of the arguments).
const char* after_first_word(const char* text);
