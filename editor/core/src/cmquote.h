#pragma once
// The words of the command language: what separates them and how a text becomes one word. A
// module of its own, so that a caller outside the editor (the project manager) quotes as the
// editor does without taking the command table with it.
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
