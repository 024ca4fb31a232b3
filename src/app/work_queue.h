// One background thread that runs tasks one after another, in the order
// they were posted.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kavri {

class WorkQueue {
public:
    WorkQueue();
    /// Tasks not yet started are dropped; the running one is waited for.
    ~WorkQueue() = default;
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    /// Safe from any thread.
    void post(std::function<void()> task);

private:
    void run(const std::stop_token& stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::function<void()>> tasks_;
    std::jthread thread_; // last: it starts once the members above exist
};

} // namespace kavri
