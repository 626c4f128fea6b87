#pragma once

// Answers worked out once per key and shared by every thread that asks: the first caller
// for a key works the answer out, callers that come meanwhile wait for that answer instead
// of working it out again, and later callers get it at once. The lock is held only to
// look the key up, never while an answer is being worked out.

#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <utility>

namespace sorvane::platform {

template <typename Key, typename Value> class OnceCache {
public:
    // The answer for `key`: fill() for the first caller, that same answer for the others.
    // When keep(answer) is false the answer goes to the callers waiting for it but is not
    // remembered (a cancelled reading, say), so the next caller works it out again. An
    // exception from fill() reaches the waiting callers too, and is not remembered.
    template <typename Fill, typename Keep> Value get(const Key& key, Fill&& fill, Keep&& keep) {
        std::promise<Value> filling;
        std::shared_future<Value> answer;
        {
            std::lock_guard lock(mutex_);
            if (const auto found = answers_.find(key); found != answers_.end())
                answer = found->second;
            else
                answers_.emplace(key, filling.get_future().share());
        }
        if (answer.valid())
            return answer.get();

        try {
            Value value = std::forward<Fill>(fill)();
            filling.set_value(value);
            if (!std::forward<Keep>(keep)(value))
                forget(key);
            return value;
        } catch (...) {
            filling.set_exception(std::current_exception());
            forget(key);
            throw;
        }
    }

    template <typename Fill> Value get(const Key& key, Fill&& fill) {
        return get(key, std::forward<Fill>(fill), [](const Value&) { return true; });
    }

    // Every answer forgotten; for the owner to call once no one asks any more.
    void clear() {
        std::lock_guard lock(mutex_);
        answers_.clear();
    }

private:
    void forget(const Key& key) {
        std::lock_guard lock(mutex_);
        answers_.erase(key);
    }

    std::mutex mutex_;
    std::map<Key, std::shared_future<Value>> answers_; // worked out or being worked out
};

} // namespace sorvane::platform
