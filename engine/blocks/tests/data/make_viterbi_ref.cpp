// Reference decodings for the Viterbi decoder's test, made with IT++ (Debian's libitpp-dev) by
// make_viterbi_ref.sh. For each code: random bits, IT++'s encoding, the code bits sent through a
// binary symmetric channel, and IT++'s hard-decision Viterbi decoding of what was received, with
// the sliding decision window the block uses (VD_DEPTH steps).
//
// A rate K/N code of constraint length L steps is IT++'s rate 1/N code of constraint length K L
// whose N outputs are kept only at the last of every K input bits (a puncture matrix of N rows and
// K columns, ones in the last column): the register then holds the same K L bits, newest at the
// top, when a step's code bits are formed. IT++ decides with a truncation length of T = VD_DEPTH K
// - 1 bits, which gives each bit from the best state of the same trellis step as the block does.
//
// Hard decisions are received values 1 - 2 b. A decoded bit that differs when the received values
// are moved by tiny random amounts (far too small to change any comparison of distinct metrics)
// rests on a tie between paths of equal metric, which two decoders may break differently: it is
// written as '-' and not compared.
#include <itpp/itcomm.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

struct Case {
    int n, k, l, depth, steps;
    double error_rate;
    std::vector<int> g;  // octal generator words as the netlist writes them in decimal
};

std::string bits_text(const itpp::bvec& b) {
    std::string s;
    for (int i = 0; i < b.size(); ++i) s += b(i) == itpp::bin(1) ? '1' : '0';
    return s;
}

itpp::bvec decode(const Case& c, const itpp::ivec& gen, const itpp::bmat& puncture, const itpp::vec& rx) {
    itpp::Punctured_Convolutional_Code code;
    code.set_generator_polynomials(gen, c.k * c.l);
    code.set_puncture_matrix(puncture);
    code.set_method(itpp::Trunc);
    code.set_truncation_length(c.depth * c.k - 1);
    code.reset();
    itpp::bvec out;
    code.decode_trunc(rx, out);
    return out;
}

}  // namespace

int main() {
    const Case cases[] = {
        {2, 1, 3, 15, 1000, 0.06, {07, 05}},
        {2, 1, 5, 25, 1000, 0.07, {023, 035}},
        {2, 1, 7, 35, 1000, 0.09, {0133, 0171}},
        {3, 1, 5, 25, 800, 0.14, {025, 033, 037}},
        {3, 1, 9, 45, 500, 0.17, {0557, 0663, 0711}},
        {4, 1, 5, 25, 600, 0.18, {025, 027, 033, 037}},
        {6, 1, 4, 20, 400, 0.22, {013, 015, 017, 011, 016, 007}},
        {3, 2, 3, 20, 600, 0.06, {077, 032, 056}},
        {4, 3, 2, 20, 500, 0.05, {067, 042, 014, 035}},
    };
    std::mt19937 rng(20240611);
    std::printf(
        "# N K L VD_DEPTH G1..GN (decimal), then the sent bits, IT++'s code, the received code and\n"
        "# IT++'s decoding ('-' where a tie between equal paths decides the bit); made by\n"
        "# make_viterbi_ref.sh\n");
    for (const Case& c : cases) {
        const int bits = c.steps * c.k;
        itpp::bvec info(bits);
        for (int i = 0; i < bits; ++i) info(i) = itpp::bin(rng() & 1);
        itpp::ivec gen(c.n);
        for (int j = 0; j < c.n; ++j) gen(j) = c.g[static_cast<size_t>(j)];
        itpp::bmat puncture(c.n, c.k);
        puncture.zeros();
        for (int j = 0; j < c.n; ++j) puncture(j, c.k - 1) = itpp::bin(1);
        itpp::Punctured_Convolutional_Code enc;
        enc.set_generator_polynomials(gen, c.k * c.l);
        enc.set_puncture_matrix(puncture);
        enc.reset();
        itpp::bvec code;
        enc.encode_trunc(info, code);
        // The same code computed from its definition: IT++'s register convention is the block's.
        for (int s = 0; s < c.steps; ++s) {
            uint32_t reg = 0;
            for (int t = 0; t < c.l; ++t)
                for (int j = 0; j < c.k; ++j) {
                    const int step = s - (c.l - 1) + t, i = step * c.k + j;
                    if (step >= 0 && info(i) == itpp::bin(1)) reg |= 1u << (t * c.k + j);
                }
            for (int j = 0; j < c.n; ++j)
                if ((__builtin_popcount(reg & static_cast<uint32_t>(c.g[static_cast<size_t>(j)])) & 1) !=
                    int(code(s * c.n + j))) {
                    std::fprintf(stderr, "IT++'s encoder differs from the definition\n");
                    return 1;
                }
        }
        itpp::bvec received = code;
        std::bernoulli_distribution flip(c.error_rate);
        for (int i = 0; i < received.size(); ++i)
            if (flip(rng)) received(i) = received(i) + itpp::bin(1);
        itpp::vec rx(received.size());
        for (int i = 0; i < rx.size(); ++i) rx(i) = received(i) == itpp::bin(1) ? -1.0 : 1.0;
        const itpp::bvec plain = decode(c, gen, puncture, rx);
        std::string want = bits_text(plain);
        std::uniform_real_distribution<double> nudge(-1e-6, 1e-6);
        for (int trial = 0; trial < 40; ++trial) {
            itpp::vec moved = rx;
            for (int i = 0; i < moved.size(); ++i) moved(i) += nudge(rng);
            const std::string other = bits_text(decode(c, gen, puncture, moved));
            for (size_t i = 0; i < want.size(); ++i)
                if (other[i] != want[i]) want[i] = '-';
        }
        int wrong = 0, ties = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            ties += want[i] == '-';
            wrong += want[i] != '-' && (want[i] == '1') != (info(static_cast<int>(i)) == itpp::bin(1));
        }
        std::fprintf(stderr, "N %d K %d L %d: %zu bits decoded, %d wrong, %d on ties\n", c.n, c.k, c.l, want.size(),
                     wrong, ties);
        std::printf("%d %d %d %d", c.n, c.k, c.l, c.depth);
        for (int g : c.g) std::printf(" %d", g);
        std::printf("\n%s\n%s\n%s\n%s\n", bits_text(info).c_str(), bits_text(code).c_str(), bits_text(received).c_str(),
                    want.c_str());
    }
    return 0;
}
