#include "app/work_queue.h"

#include "core/log.h"

#include <exception>
#include <string>

namespace kavri {

WorkQueue::WorkQueue() : m_thread([this](const std::stop_token& stop) { run(stop); }) {}

void WorkQueue::post(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void WorkQueue::run(const std::stop_token& stop) {
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            if (!m_wake.wait(lock, stop, [this] { return !m_tasks.empty(); })) return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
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
