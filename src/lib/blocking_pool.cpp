/*
 * Runs submitted jobs on worker threads that share one queue and lock; submit wakes an idle worker
 * or starts another, and destruction lets workers drain the queue before they exit.
 */
#include "lib/blocking_pool.h"

namespace varnel {

BlockingPool::BlockingPool(std::size_t max_threads) : max_threads_(max_threads < 1 ? 1 : max_threads) {}

BlockingPool::~BlockingPool() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
}

void BlockingPool::submit(std::function<void()> job) {
  std::unique_lock guard(lock_);
  queue_.push_back(std::move(job));
  // When idle workers are enough for every queued job, or the cap is reached, submit wakes one
  // worker rather than starting a thread.
  if (idle_ >= queue_.size() || live_ >= max_threads_) {
    guard.unlock();
    wake_.notify_one();
    return;
  }
  ++live_;
  threads_.emplace_back([this] { worker(); });
}

void BlockingPool::worker() {
  std::unique_lock guard(lock_);
  for (;;) {
    ++idle_;
    wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) break;  // stopping, with nothing left to run
    auto job = std::move(queue_.front());
    queue_.pop_front();
    guard.unlock();
    job();
    guard.lock();
  }
}

}  // namespace varnel
