#include "cmdgrammar.h"

#include <cctype>
#include <cstdlib>

namespace yqcmd {

namespace {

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
        if (!Emit(rule::NoCommands, {})) return false;
        while (Peek().kind != Lexeme::End) {
            if (!Command()) return false;
            if (!Emit(rule::Commands, {m_last, m_last})) return false;
        }
        return Emit(rule::Script, {m_last});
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
        return Emit(rule::End, {t});
    }

    bool Command() {
        if (Peek().kind == Lexeme::Semicolon) return End() && Emit(rule::EmptyCommand, {m_last});
        if (Peek().kind != Lexeme::Word) return false;
        const VerbRule* verb = nullptr;
        for (const VerbRule& v : Verbs())
            if (SameWord(Peek().text, v.word)) verb = &v;
        if (!verb) return false;
        const std::string word = Take().text;
        if (!Emit(verb->rule, {word}) || !Emit(rule::NoOptions, {})) return false;
        while (Peek().kind != Lexeme::Semicolon) {
            if (Peek().kind == Lexeme::End) return false;
            if (!Option() || !Emit(rule::Options, {m_last, m_last})) return false;
        }
        return End() && Emit(rule::Command, {word, m_last, ";"});
    }

    bool Option() {
        if (Peek().kind == Lexeme::Comma) {
            const std::string t = Take().text;
            return Emit(rule::Comma, {t});
        }
        if (Peek().kind != Lexeme::Word || Peek(1).kind != Lexeme::Equals) return false;
        const Lexeme& value = Peek(2);
        // The file name: a word, or a text between quotes.
        if (SameWord(Peek().text, "FILE")) {
            const std::string key = Take().text, eq = Take().text;
            if (Peek().kind == Lexeme::Quote && Peek(1).kind == Lexeme::Text && Peek(2).kind == Lexeme::Quote) {
                const std::string q1 = Take().text, name = Take().text, q2 = Take().text;
                return Emit(rule::FileQuoted, {key, eq, q1, name, q2}) && Emit(rule::GroupFile, {m_last});
            }
            if (Peek().kind != Lexeme::Word && Peek().kind != Lexeme::Integer && Peek().kind != Lexeme::Real)
                return false;
            const std::string name = Take().text;
            return Emit(rule::FileWord, {key, eq, name}) && Emit(rule::GroupFile, {m_last});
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
            if (!Emit(value.kind == Lexeme::Integer ? rule::NumberInteger : rule::NumberReal, {v})) return false;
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
#define CMD_RULE(number, name)
#define CMD_VERB(number, name, word) {rule::name, word},
#define CMD_OPTION(number, name, group, key, value, literal)
#include "cmdrules.def"
#undef CMD_RULE
#undef CMD_VERB
#undef CMD_OPTION
    };
    return v;
}

const std::vector<OptionRule>& Options() {
    static const std::vector<OptionRule> o = {
#define CMD_RULE(number, name)
#define CMD_VERB(number, name, word)
#define CMD_OPTION(number, name, group, key, value, literal) {rule::name, rule::group, key, Value::value, literal},
#include "cmdrules.def"
#undef CMD_RULE
#undef CMD_VERB
#undef CMD_OPTION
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
