#pragma once
// Batches of the execution loop. In a system without feedback whose every element is a built-in
// block with a batch form (dataflow.h), the loop watches its passes once every block has produced:
// when a round of passes brings every wire back to the count it held and every element back to its
// state word, the rounds after it repeat it, since a fixed-rate block's steps depend on those alone.
// The loop then runs many rounds at once: the run's generator makes the draws of those rounds in the
// order their passes would have made them, and each block, in calling order, makes its steps of all
// the rounds in one call. Every sample, draw and probe value is the one the passes give. A batch
// keeps each wire within MAX_BLOCK_SIZE, so memory does not grow with the length of a run; what
// cannot be batched (a source's last samples, the ends travelling down) runs in passes.
//
//   DfBatcher batcher(s, nested == 0);
//   before each pass:  batcher.observe();
//                      while (int64_t k = batcher.rounds()) if (batcher.run(k)) ...failed
#include <cstdint>
#include <vector>

#include "dataflow.h"
#include "eqvars.h"

struct SystemRecord;

// Switches batching on (the default) or off; the tests that compare it with the passes switch it
// off. The passes that the last top-level point ran in batches.
void df_set_batches(bool on);
int64_t df_batched_passes();

class DfBatcher {
public:
    DfBatcher(SystemRecord* s, bool top);
    // Between two passes: waits for every block to have produced, then records passes until the
    // wires and states come back to where the round began (in windows of 1, 2, 4 ... passes, each
    // beginning where the last ended).
    void observe();
    // Rounds that one batch can run now; 0 when none can (no round found, or a source is within a
    // round of its end).
    [[nodiscard]] int64_t rounds();
    // Runs k rounds: null, or the element whose batch failed (its state word says how).
    [[nodiscard]] ElementRecord* run(int64_t k);

private:
    struct Member {
        ElementRecord* e;
        const BlkBatchForm* form;
        BlkBatchRates rates;
        int64_t steps;  // per round
        int64_t draws;  // per round
        int64_t last;   // output 0's produced count after the previous pass
        std::vector<double> drawn;
    };
    struct Wire {
        DataflowWire* w;
        int32_t count;
        uint32_t flags;
        double ts, carrier;
        int64_t produced;
        int64_t per_round;  // samples appended in one round
    };
    struct Draws {
        int member;
        int64_t n;  // output samples while recording, draws once the round is known
    };
    enum Phase { OFF, WAIT, RECORD, READY };

    bool steady();
    void start(int window);
    bool repeats() const;
    bool derive();
    int64_t per_round(const DataflowWire* w) const;

    Phase phase_ = OFF;
    int waited_ = 0, passes_ = 0, window_ = 0, attempts_ = 0;
    std::vector<Member> members_;
    std::vector<Wire> wires_;
    std::vector<uint32_t> states_;
    std::vector<Draws> events_;
    std::vector<EngDrawRun> runs_;
};
