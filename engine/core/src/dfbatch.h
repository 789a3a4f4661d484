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
//
// With worker threads (df_set_workers), the batches of a chain run as a pipeline: many batches'
// rounds at once, each block's steps of batch q on the thread of its stretch of the chain while
// the blocks after it still work on batch q - 1, through wires that hold all of those batches.
// Each block makes the calls one core makes, in the same sizes, on the same samples and draws, so
// every sample is the one a single core gives. Probes (which write the results store) and the
// host's callbacks (progress, the stop poll) stay on the calling thread, batch after batch as one
// core has them.
//
//   DfBatcher batcher(s, nested == 0);
//   before each pass:  batcher.observe();
//                      if (ElementRecord* e = batcher.run_batches(after, &stopped)) ...failed
#include <cstdint>
#include <functional>
#include <vector>

#include "dataflow.h"
#include "eqvars.h"

struct SystemRecord;

// Switches batching on (the default) or off; the tests that compare it with the passes switch it
// off. The passes that the last top-level point ran in batches.
void df_set_batches(bool on);
int64_t df_batched_passes();
// Threads that run the batches of a top-level point, the calling one among them; 1 (the default)
// runs them all on the calling thread.
void df_set_workers(int threads);
int df_workers();
// The batches that the last top-level point ran on worker threads.
int64_t df_pipelined_batches();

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
    // Runs batch after batch while rounds() finds some, calling `after` on the calling thread
    // after each one (false from it stops them, and *stopped tells); on worker threads when
    // there are some. Null, or the element whose batch failed.
    [[nodiscard]] ElementRecord* run_batches(const std::function<bool()>& after, bool* stopped);

private:
    struct Member {
        ElementRecord* e;
        const BlkBatchForm* form;
        BlkBatchRates rates;
        int64_t steps;  // per round
        int64_t draws;  // per round
        int64_t last;   // output 0's produced count after the previous pass
        std::vector<double> drawn;
        double cost = 0;  // seconds a round of its batches takes, which shares the stretches out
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
    void draw(int64_t k);
    std::vector<int64_t> plan(int64_t first) const;
    ElementRecord* run_pipelined(const std::vector<int64_t>& batches, const std::function<bool()>& after,
                                 bool* stopped);

    Phase phase_ = OFF;
    int waited_ = 0, passes_ = 0, window_ = 0, attempts_ = 0;
    std::vector<Member> members_;
    std::vector<Wire> wires_;
    std::vector<uint32_t> states_;
    std::vector<Draws> events_;
    std::vector<EngDrawRun> runs_;
    bool pipeline_ = false;  // every wire has one reader among the members
    bool costed_ = false;    // each member's cost of a batch is known
};
