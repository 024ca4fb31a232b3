#include "work_queue.h"

#include "log.h"

#include <exception>
#include <string>

namespace kavri {

WorkQueue::WorkQueue() : thread_([this](const std::stop_token& stop) { run(stop); }) {}

void WorkQueue::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void WorkQueue::run(const std::stop_token& stop) {
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return !tasks_.empty(); })) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // A task answers its caller itself; one that throws must not take the
        // thread (and every later task) with it.
        try {
            task();
        } catch (const std::exception& error) {
            log_error(std::string("background task failed: ") + error.what());
        }
    }
}

} // namespace kavri
