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

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::jthread m_thread; // last: it starts once the members above exist
};

} // namespace kavri
