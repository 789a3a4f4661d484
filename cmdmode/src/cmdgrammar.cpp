#include "cmdgrammar.h"

#include <cctype>
#include <cstdlib>

namespace yqcmd {

namespace {

enum : int {
    kScript = 1,
    kCommands = 2,
    kNoCommands = 3,
    kEmptyCommand = 4,
    kCommand = 5,
    kOptions = 6,
    kComma = 7,
    kNoOptions = 8,
    kNumberInteger = 126,
    kNumberReal = 127,
    kEnd = 128
};

bool Delimiter(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '=' || c == ';' || c == ',' || c == '"';
}

bool IsInteger(const std::string& s) {
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

bool IsReal(const std::string& s) {
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return end && *end == 0 && end != s.c_str() && !std::isalpha(static_cast<unsigned char>(s[0]));
}

bool SameWord(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// An LR parse of the grammar, written out: the reductions come in the parser's order.
class Parser {
public:
    Parser(const std::vector<Lexeme>& lex, const Reduce& reduce) : m_lex(lex), m_reduce(reduce) {}

    bool Script() {
        if (!Emit(kNoCommands, {})) return false;
        while (Peek().kind != Lexeme::End) {
            if (!Command()) return false;
            if (!Emit(kCommands, {m_last, m_last})) return false;
        }
        return Emit(kScript, {m_last});
    }

private:
    const Lexeme& Peek(size_t ahead = 0) const {
        static const Lexeme end;
        return m_pos + ahead < m_lex.size() ? m_lex[m_pos + ahead] : end;
    }
    const Lexeme& Take() {
        const Lexeme& l = Peek();
        if (m_pos < m_lex.size()) ++m_pos;
        m_read = l.text;
        return l;
    }
    bool Emit(int rule, const std::vector<std::string>& symbols) {
        m_last = m_read;
        return m_reduce(rule, symbols);
    }

    bool End() {
        if (Peek().kind != Lexeme::Semicolon) return false;
        const std::string t = Take().text;
        return Emit(kEnd, {t});
    }

    bool Command() {
        if (Peek().kind == Lexeme::Semicolon) return End() && Emit(kEmptyCommand, {m_last});
        if (Peek().kind != Lexeme::Word) return false;
        const VerbRule* verb = nullptr;
        for (const VerbRule& v : Verbs())
            if (SameWord(Peek().text, v.word)) verb = &v;
        if (!verb) return false;
        const std::string word = Take().text;
        if (!Emit(verb->rule, {word}) || !Emit(kNoOptions, {})) return false;
        while (Peek().kind != Lexeme::Semicolon) {
            if (Peek().kind == Lexeme::End) return false;
            if (!Option() || !Emit(kOptions, {m_last, m_last})) return false;
        }
        return End() && Emit(kCommand, {word, m_last, ";"});
    }

    bool Option() {
        if (Peek().kind == Lexeme::Comma) {
            const std::string t = Take().text;
            return Emit(kComma, {t});
        }
        if (Peek().kind != Lexeme::Word || Peek(1).kind != Lexeme::Equals) return false;
        const Lexeme& value = Peek(2);
        // The file name: a word, or a text between quotes.
        if (SameWord(Peek().text, "FILE")) {
            const std::string key = Take().text, eq = Take().text;
            if (Peek().kind == Lexeme::Quote && Peek(1).kind == Lexeme::Text && Peek(2).kind == Lexeme::Quote) {
                const std::string q1 = Take().text, name = Take().text, q2 = Take().text;
                return Emit(50, {key, eq, q1, name, q2}) && Emit(10, {m_last});
            }
            if (Peek().kind != Lexeme::Word && Peek().kind != Lexeme::Integer && Peek().kind != Lexeme::Real)
                return false;
            const std::string name = Take().text;
            return Emit(51, {key, eq, name}) && Emit(10, {m_last});
        }
        // A literal spelling wins over a plain number (P6=-1 is the rule of -1).
        const OptionRule* match = nullptr;
        for (int pass = 0; pass < 2 && !match; ++pass)
            for (const OptionRule& o : Options()) {
                if (!SameWord(Peek().text, o.key)) continue;
                const bool literal = o.value == Value::Literal;
                if (pass == 0 && literal && (value.kind == Lexeme::Word || value.kind == Lexeme::Integer) &&
                    SameWord(value.text, o.literal)) {
                    match = &o;
                    break;
                }
                if (pass == 1 && !literal &&
                    ((o.value == Value::Integer && value.kind == Lexeme::Integer) ||
                     (o.value == Value::Real && value.kind == Lexeme::Real) ||
                     (o.value == Value::Number && (value.kind == Lexeme::Integer || value.kind == Lexeme::Real)))) {
                    match = &o;
                    break;
                }
            }
        if (!match) return false;
        const std::string key = Take().text, eq = Take().text, v = Take().text;
        if (match->value == Value::Number) {
            // number : INTEGER | REAL, reduced before the option.
            if (!Emit(value.kind == Lexeme::Integer ? kNumberInteger : kNumberReal, {v})) return false;
        }
        return Emit(match->rule, {key, eq, match->value == Value::Number ? m_last : v}) && Emit(match->group, {m_last});
    }

    const std::vector<Lexeme>& m_lex;
    const Reduce& m_reduce;
    size_t m_pos = 0;
    std::string m_read;  // the text read last
    std::string m_last;  // the attribute of the last reduction
};

}  // namespace

const std::vector<VerbRule>& Verbs() {
    static const std::vector<VerbRule> v = {
        {25, "LINEAR"},       {26, "ANALYZE"},    {27, "LOAD"},      {28, "REM"},   {29, "END"},  {30, "HARMONIC"},
        {31, "BROADBANDOPT"}, {32, "OSCILLATOR"}, {33, "OSCDESIGN"}, {34, "SPOPT"}, {35, "NOTE"}, {36, "STABILITY"},
        {37, "LINOPT"},       {38, "PASS"},       {39, "SKIP"},      {40, "SAVE"},  {41, "QUIT"}, {42, "YOPT"},
        {43, "NOOP"},         {44, "OPEN"},       {45, "SIMULATOR"},
    };
    return v;
}

const std::vector<OptionRule>& Options() {
    using V = Value;
    static const std::vector<OptionRule> o = {
        {46, 9, "MODE", V::Literal, "0"},      {47, 9, "MODE", V::Literal, "1"},
        {48, 9, "MODE", V::Literal, "2"},      {49, 9, "MODE", V::Literal, "3"},
        {52, 11, "PROBE", V::Literal, "ON"},   {53, 11, "PROBE", V::Literal, "OFF"},
        {54, 12, "P1", V::Integer, nullptr},   {55, 12, "P2", V::Integer, nullptr},
        {56, 13, "P3", V::Literal, "OFF"},     {57, 13, "P3", V::Literal, "ON"},
        {58, 14, "P4", V::Literal, "0"},       {59, 14, "P4", V::Literal, "1"},
        {60, 14, "P4", V::Literal, "2"},       {61, 14, "P4", V::Literal, "3"},
        {62, 15, "P5", V::Literal, "0"},       {63, 15, "P5", V::Literal, "1"},
        {64, 15, "P5", V::Literal, "2"},       {65, 15, "P5", V::Literal, "3"},
        {66, 16, "P6", V::Integer, nullptr},   {67, 16, "P6", V::Literal, "-1"},
        {68, 16, "P6", V::Literal, "-2"},      {69, 17, "Q1", V::Literal, "ON"},
        {70, 17, "Q1", V::Literal, "OFF"},     {71, 17, "Q2", V::Literal, "ON"},
        {72, 17, "Q2", V::Literal, "OFF"},     {73, 18, "P7", V::Integer, nullptr},
        {74, 18, "P7", V::Real, nullptr},      {75, 18, "P8", V::Literal, "ON"},
        {76, 18, "P8", V::Literal, "OFF"},     {77, 18, "P9", V::Integer, nullptr},
        {78, 18, "P9", V::Real, nullptr},      {79, 18, "P10", V::Literal, "ON"},
        {80, 18, "P10", V::Literal, "OFF"},    {81, 19, "P11", V::Integer, nullptr},
        {82, 19, "P12", V::Integer, nullptr},  {83, 19, "P12", V::Real, nullptr},
        {84, 19, "P13", V::Integer, nullptr},  {85, 19, "P14", V::Literal, "ON"},
        {86, 19, "P14", V::Literal, "OFF"},    {87, 19, "P15", V::Integer, nullptr},
        {88, 19, "P16", V::Integer, nullptr},  {89, 20, "G1", V::Integer, nullptr},
        {90, 20, "G2", V::Integer, nullptr},   {91, 20, "G3", V::Integer, nullptr},
        {92, 20, "G1", V::Real, nullptr},      {93, 20, "G2", V::Real, nullptr},
        {94, 20, "G3", V::Real, nullptr},      {95, 21, "P17", V::Literal, "ON"},
        {96, 21, "P17", V::Literal, "OFF"},    {97, 21, "P18", V::Literal, "ON"},
        {98, 21, "P18", V::Literal, "OFF"},    {99, 21, "P19", V::Literal, "ON"},
        {100, 21, "P19", V::Literal, "OFF"},   {101, 22, "P21", V::Integer, nullptr},
        {102, 22, "P20", V::Integer, nullptr}, {103, 22, "P20", V::Real, nullptr},
        {104, 17, "Q3", V::Number, nullptr},   {105, 17, "Q4", V::Integer, nullptr},
        {106, 23, "P22", V::Literal, "ON"},    {107, 23, "P22", V::Literal, "OFF"},
        {108, 23, "P23", V::Literal, "ON"},    {109, 23, "P23", V::Literal, "OFF"},
        {110, 23, "P23", V::Literal, "YES"},   {111, 23, "P23", V::Literal, "NO"},
        {112, 24, "P24", V::Integer, nullptr}, {113, 24, "P24", V::Real, nullptr},
        {114, 24, "P25", V::Integer, nullptr}, {115, 24, "P26", V::Integer, nullptr},
        {116, 24, "P27", V::Integer, nullptr}, {117, 24, "P28", V::Integer, nullptr},
        {118, 24, "P29", V::Integer, nullptr}, {119, 24, "P30", V::Integer, nullptr},
        {120, 24, "P25", V::Real, nullptr},    {121, 24, "P26", V::Real, nullptr},
        {122, 24, "P27", V::Real, nullptr},    {123, 24, "P28", V::Real, nullptr},
        {124, 24, "P29", V::Real, nullptr},    {125, 24, "P30", V::Real, nullptr},
    };
    return o;
}

bool Lex(const std::string& text, std::vector<Lexeme>* out) {
    out->clear();
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '=' || c == ';' || c == ',') {
            out->push_back(Lexeme{c == '='   ? Lexeme::Equals
                                  : c == ';' ? Lexeme::Semicolon
                                             : Lexeme::Comma,
                                  std::string(1, c)});
            ++i;
            continue;
        }
        if (c == '"') {
            const size_t close = text.find('"', i + 1);
            if (close == std::string::npos) return false;
            out->push_back(Lexeme{Lexeme::Quote, "\""});
            out->push_back(Lexeme{Lexeme::Text, text.substr(i + 1, close - i - 1)});
            out->push_back(Lexeme{Lexeme::Quote, "\""});
            i = close + 1;
            continue;
        }
        size_t j = i;
        while (j < text.size() && !Delimiter(text[j])) ++j;
        const std::string w = text.substr(i, j - i);
        out->push_back(Lexeme{IsInteger(w) ? Lexeme::Integer : IsReal(w) ? Lexeme::Real : Lexeme::Word, w});
        i = j;
    }
    return true;
}

int ParseText(const std::string& text, const Reduce& reduce) {
    std::vector<Lexeme> lex;
    if (!Lex(text, &lex)) return 1;
    Parser p(lex, reduce);
    return p.Script() ? 0 : 1;
}

}  // namespace yqcmd
