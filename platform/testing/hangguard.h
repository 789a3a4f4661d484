#pragma once
// A bound on the time of a step that must return: when it has not returned in time the test
// program ends with a message naming the step, so that a regression into an endless loop fails
// the run at once instead of hanging it. Header only, so that tests of any layer can use it.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace brvtest {

class HangGuard {
public:
    HangGuard(std::chrono::seconds limit, std::string what)
        : what_(std::move(what)), watcher_([this, limit] {
              std::unique_lock lock(mutex_);
              if (done_.wait_for(lock, limit, [this] { return returned_; })) return;
              std::fprintf(stderr, "%s: still running after %lld s\n", what_.c_str(),
                           static_cast<long long>(limit.count()));
              std::fflush(stderr);
              std::_Exit(1);
          }) {}
    ~HangGuard() {
        {
            std::lock_guard lock(mutex_);
            returned_ = true;
        }
        done_.notify_all();
        watcher_.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool returned_ = false;
    std::thread watcher_;  // last, so that it starts once the rest is made
};

}  // namespace brvtest
