#pragma once
// The command language of command mode: a verb, options of the form KEY=value, and ";".
//
//   LINEAR FILE=amp.ckt PROBE=ON;     HARMONIC FILE="two stage.ckt" P7=1E-3 P11=5;
//
// The parser reduces the productions below in the order an LR parser of this grammar reduces
// them, handing each production's number and the texts of its symbols (0 first) to a callback;
// the numbers are what the interpreter acts on.
//
//    1 script   : commands               5 command : verb options end
//    2 commands : commands command       6 options : options option
//    3 commands :                        7 option  : ","
//    4 command  : end                    8 options :
//    9..24 option : one option group     128 end   : ";"
//   25..45 verb : the verbs of Verbs()   46..125 the options of Options()
//  126 number : INTEGER                  127 number : REAL
//
// Keywords compare without case. A name is a word or a text in double quotes; a number is an
// integer or a real ("1.5", "2E-3"). Blanks and line ends separate words.
#include <functional>
#include <string>
#include <vector>

namespace yqcmd {

// The productions by name (cmdrules.def): rule::VerbLinear is 25.
namespace rule {
enum : int {
#define CMD_RULE(number, name)                               name = number,
#define CMD_VERB(number, name, word)                         name = number,
#define CMD_OPTION(number, name, group, key, value, literal) name = number,
#include "cmdrules.def"
#undef CMD_RULE
#undef CMD_VERB
#undef CMD_OPTION
};
}  // namespace rule

struct Lexeme {
    enum Kind { Word, Integer, Real, Equals, Semicolon, Comma, Quote, Text, End } kind = End;
    std::string text;
};

// Splits a command text; false when a quote is not closed.
[[nodiscard]] bool Lex(const std::string& text, std::vector<Lexeme>* out);

// Called for each reduction with the rule number and its symbols' texts; false aborts.
using Reduce = std::function<bool(int rule, const std::vector<std::string>& symbols)>;

// 0 when the whole text reduces to a script, non-zero when it is rejected.
[[nodiscard]] int ParseText(const std::string& text, const Reduce& reduce);

// What an option production takes after its "=".
enum class Value { Integer, Real, Number, Literal };
struct OptionRule {
    int rule;
    int group;  // the rule of its option group, 9..24
    const char* key;
    Value value;
    const char* literal;  // for Value::Literal
};
struct VerbRule {
    int rule;
    const char* word;
};
const std::vector<VerbRule>& Verbs();
const std::vector<OptionRule>& Options();

}  // namespace yqcmd
